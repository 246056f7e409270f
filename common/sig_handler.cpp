/*
 * Reports SIGINT, SIGTERM and SIGBUS in one of two forms and ends the process for the first two.
 * The setters fill plain globals without a lock, so they belong before the first signal is
 * handled.
 */
#include "common/sig_handler.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "common/process_handler.h"
#include "common/signal_thread.h"

namespace {

std::string g_name;
SigHandlerLogWriter g_log_writer = nullptr;
SigHandlerForm g_form = SigHandlerForm::kPrintAndLog;

void Log(const std::string& text) {
    if (g_log_writer != nullptr)
        g_log_writer(text.c_str());
    else
        WriteLogLine(text.c_str());
}

// The null result doubles as the filter: SigHandler ignores a signal without a word here.
const char* SignalWord(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGBUS:
            return "SIGBUS";
        default:
            return nullptr;
    }
}

}  // namespace

void SetSigHandlerName(const char* name) {
    g_name = name != nullptr ? name : "";
}

const char* SigHandlerName() {
    // The pointer is good only until the name is set again.
    return g_name.c_str();
}

void SetSigHandlerLogWriter(SigHandlerLogWriter writer) {
    g_log_writer = writer;
}

void SetSigHandlerForm(SigHandlerForm form) {
    g_form = form;
}

void SigHandler(int signal_number) {
    const char* what = SignalWord(signal_number);
    if (what == nullptr)
        return;
    if (g_form == SigHandlerForm::kLogReceived) {
        // A bus error sent with kill is not this form's business.
        if (signal_number == SIGBUS)
            return;
        CloseUnixDomainSocket();
        Log(g_name + ": received " + what);
        ExitProcess(0);
    }
    // For the name "gw" and SIGTERM this prints "gw SIGTERM" and logs "gw: SIGTERM".
    std::printf("%s %s\n", g_name.c_str(), what);
    Log(g_name + ": " + what);
    // A bus error is only reported in this form: the instance socket stays open and the handler
    // returns.
    if (signal_number == SIGBUS)
        return;
    CloseUnixDomainSocket();
    ExitProcess(0);
}
