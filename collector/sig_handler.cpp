/*
 * Turns a signal number into one printed line and one log line, then either returns or ends the
 * process. The name and the log writer are file-level variables read when a signal is handled, so
 * a daemon sets them before that.
 */
#include "collector/sig_handler.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "common/process_handler.h"
#include "common/signal_thread.h"

namespace {

std::string g_name = "Corvane";
SigHandlerLogWriter g_log_writer = nullptr;

void Log(const std::string& text) {
    if (g_log_writer != nullptr)
        g_log_writer(text.c_str());
    else
        WriteLogMessage("%s", text.c_str());
}

}  // namespace

void SetSigHandlerName(const char* name) {
    // A std::string must not be built from a null pointer, so null becomes the empty name.
    g_name = name != nullptr ? name : "";
}

const char* SigHandlerName() {
    // Points into g_name: the next SetSigHandlerName can invalidate it.
    return g_name.c_str();
}

void SetSigHandlerLogWriter(SigHandlerLogWriter writer) {
    g_log_writer = writer;
}

void SigHandler(int signal_number) {
    const char* what = signal_number == SIGINT    ? "SIGINT"
                       : signal_number == SIGTERM ? "SIGTERM"
                       : signal_number == SIGBUS  ? "SIGBUS"
                                                  : nullptr;
    if (what == nullptr)
        return;
    printf("%s %s\n", g_name.c_str(), what);
    Log(g_name + ": " + what);
    if (signal_number == SIGBUS)
        return;
    // Must come before ExitProcess, which does not come back.
    CloseUnixDomainSocket();
    ExitProcess(0);
}
