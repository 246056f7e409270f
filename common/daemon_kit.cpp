/*
 * Carries a daemon from process entry to its main loop, driven by a face of texts, statuses and
 * callbacks. RunDaemonEntry is the outer guard around an entry function; RunDaemonFace, called
 * with a filled face, runs the start-up steps and hands back the exit status. The text builders
 * produce plain data, and ReportInstanceLock turns a lock result into the matching lines and
 * outcome. A daemon's own signal handler sits in one process-wide slot, so a process can serve one
 * such face at a time. Failure to start signals is reported but does not stop start-up, whereas
 * failure to get the lock does.
 */
#include "common/daemon_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

#include "common/process_handler.h"
#include "common/run_command.h"
#include "common/signal_thread.h"

namespace {

// Every daemon tries twice: a path left by a daemon that died is removed by
// the first attempt and bound by the second.
constexpr int kInstanceLockRetries = 1;

void PrintLine(const std::string& line) {
    if (!line.empty())
        std::printf("%s\n", line.c_str());
}

void LogText(LogLineWriter log, const std::string& text) {
    if (!text.empty())
        (log != nullptr ? log : WriteLogLine)(text.c_str());
}

// The printed texts go out back to back, so entries without their own line ends share one output
// line.
void ReportSignalFailure(LogLineWriter log, const std::vector<SignalFailureText>& failure_lines) {
    for (const SignalFailureText& line : failure_lines) {
        if (!line.printed.empty())
            std::fputs(line.printed.c_str(), stdout);
        LogText(log, line.logged);
    }
}

// The daemon's own signal handler (DaemonFace::on_signal); set before the signal thread starts and
// never changed while it runs.
std::function<void(int)>& ObjectSignalHandler() {
    // Built on the first call, which StartFaceSignals makes while storing the handler, before the
    // thread that reads it exists.
    static std::function<void(int)> handler;
    return handler;
}

// Looks the handler up at each signal, so whatever state it captured stays in the slot and need
// not be passed to the thread.
void CallObjectSignalHandler(int signal_number) {
    const std::function<void(int)>& handler = ObjectSignalHandler();
    if (handler)
        handler(signal_number);
}

}  // namespace

InstanceTexts BannerInstanceTexts(const std::string& program, const std::string& name) {
    InstanceTexts texts;
    texts.daemon_line = "/$$$$$$$$$$ Start running Daemon <" + program + "> stuff $$$$$$$$$$$$$$$/";
    texts.daemon_log = name + " Started As Daemon";
    texts.client_line =
        "/$$$$$$$$$$$$$$ Client able to connect to Daemon <" + program + "> $$$$$$$$$$$$$$$$$/";
    texts.client_log = name + " Started As Client";
    texts.error_line = "/$$$$$$$$$$ Error in handling Daemon <" + program + "> $$$$$$$$$$$/";
    texts.error_log = "Error in handling Daemon " + name;
    return texts;
}

// `line_end` goes on the printed texts, not the logged ones. PrintLine adds its own newline as
// well, so a `line_end` of "\n" leaves a blank line after the text.
InstanceTexts ProgramInstanceTexts(const std::string& program, const std::string& name,
                                   const std::string& line_end) {
    InstanceTexts texts;
    texts.daemon_line = "Start running Daemon <" + program + "> stuff" + line_end;
    texts.daemon_log = name + " Started As Daemon";
    texts.client_line = "Client able to connect to Daemon <" + program + ">" + line_end;
    texts.client_log = name + " Started As Client";
    texts.error_line = "Error in handling Daemon <" + program + ">" + line_end;
    texts.error_log = "Error in handling Daemon " + name;
    return texts;
}

InstanceTexts PlainInstanceTexts(const std::string& name) {
    InstanceTexts texts;
    texts.daemon_line = name + " Started as Daemon";
    texts.daemon_log = name + " Started As Daemon";
    texts.client_line = "Client able to connect to Daemon";
    texts.client_log = name + " Started As Client";
    texts.error_line = "Error in handling Daemon";
    texts.error_log = "Error in handling Daemon " + name;
    return texts;
}

namespace {

// The outcome `rc` of ProcessHandler (or its silent form) with its lines.
InstanceOutcome ReportInstanceLock(int rc, const InstanceTexts& texts, LogLineWriter log) {
    // Success returns before the socket is closed further down: the daemon keeps its instance
    // socket open, since that is what later instances connect to.
    if (rc == 0) {
        PrintLine(texts.daemon_line);
        LogText(log, texts.daemon_log);
        return InstanceOutcome::kDaemon;
    }
    // Any result other than 0 and 1 counts as an error, not just -1.
    const bool client = rc == 1;
    PrintLine(client ? texts.client_line : texts.error_line);
    // A client's socket (connected to the running daemon) is of no further use.
    CloseUnixDomainSocket();
    LogText(log, client ? texts.client_log : texts.error_log);
    return client ? InstanceOutcome::kClient : InstanceOutcome::kError;
}

}  // namespace

InstanceOutcome TakeInstanceLock(const char* lock_path, const char* program,
                                 const InstanceTexts& texts, LogLineWriter log) {
    return ReportInstanceLock(ProcessHandler(lock_path, kInstanceLockRetries, program), texts, log);
}

int StartDaemonSignals(const char* name, SigHandlerForm form, LogLineWriter log,
                       const std::vector<SignalFailureText>& failure_lines) {
    // Name, form and writer are set before the thread starts, because a signal may reach
    // SigHandler as soon as it runs.
    SetSigHandlerName(name);
    SetSigHandlerForm(form);
    SetSigHandlerLogWriter(log);
    if (StartSignalThread(SigHandler, name) == 0)
        return 0;
    ReportSignalFailure(log, failure_lines);
    return -1;
}

std::string FaceProgramName(const DaemonFace& face, int argc, char** argv) {
    if (face.program == ProgramName::kArgv1ElseArgv0 && argc > 1 && argv[1] != nullptr)
        return argv[1];
    // argc can be 0, and argv[0] is then null; the face's name is the last resort. With
    // kArgv1ElseArgv0, "prog X" gives "X" and "prog" alone gives "prog".
    if (argc > 0 && argv[0] != nullptr)
        return argv[0];
    return face.name;
}

namespace {

void StartFaceSignals(const DaemonFace& face) {
    int signals = 0;
    if (face.on_signal) {
        ObjectSignalHandler() = face.on_signal;
        signals = StartSignalThread(CallObjectSignalHandler, face.name);
        // Reported here for this branch alone: StartDaemonSignals in the other branch writes the
        // failure lines itself, and reporting after both would print them twice.
        if (signals != 0)
            ReportSignalFailure(face.log, face.signal_failure_lines);
    } else {
        signals =
            StartDaemonSignals(face.name, face.signal_form, face.log, face.signal_failure_lines);
    }
    if (signals == 0 && face.on_signals_started)
        face.on_signals_started();
}

}  // namespace

int RunDaemonFace(const DaemonFace& face, int argc, char** argv) {
    UseLineBufferedStdout();
    if (face.prepare)
        face.prepare();
    if (face.signals_before_lock)
        StartFaceSignals(face);
    const std::string program = FaceProgramName(face, argc, argv);
    // Without `instance_texts` all six texts are empty, so the outcome is neither printed nor
    // logged but still decides what follows.
    const InstanceTexts texts =
        face.instance_texts ? face.instance_texts(program) : InstanceTexts{};
    const InstanceOutcome lock =
        face.quiet_lock
            ? ReportInstanceLock(ProcessHandlerSilent(face.lock_path, kInstanceLockRetries), texts,
                                 face.log)
            : TakeInstanceLock(face.lock_path, program.c_str(), texts, face.log);
    // By now the outcome's lines are out and the socket is closed, so `on_not_daemon` comes after
    // both. With `signals_before_lock` the signal thread may already be running when this path
    // returns.
    if (lock != InstanceOutcome::kDaemon) {
        if (face.on_not_daemon)
            face.on_not_daemon();
        return lock == InstanceOutcome::kClient ? face.client_status : face.error_status;
    }
    if (face.after_lock)
        face.after_lock();
    if (!face.signals_before_lock)
        StartFaceSignals(face);
    return face.run ? face.run() : 0;
}

DaemonFace BannerFace(const BannerDaemonStart& start) {
    DaemonFace face;
    face.name = start.signal_name;
    face.lock_path = start.lock_path;
    face.program = ProgramName::kArgv0;
    // Copied into a string for the lambda, which runs later, inside RunDaemonFace, when `start`
    // may be gone. Building a string from a null pointer is undefined, so the name must be given;
    // the same holds for the three log paths and `signal_name`.
    const std::string instance_name = start.instance_name;
    face.instance_texts = [instance_name](const std::string& program) {
        return BannerInstanceTexts(program, instance_name);
    };
    face.log = start.log;
    face.prepare = [log_dir = std::string(start.log_dir), log_file = std::string(start.log_file),
                    logrotate = std::string(start.logrotate_config)] {
        // The directory comes first, so that it exists by the time the log file in it is opened.
        MakeDirectories(log_dir.c_str());
        SetLogFile(log_file.c_str());
        SetLogRotateConfig(logrotate.c_str());
    };
    face.client_status = 0;
    // Replaces the face's default of 1; returned from main(), -1 is seen by a parent process as
    // exit status 255.
    face.error_status = -1;
    face.signal_form = SigHandlerForm::kPrintAndLog;
    const std::string name = start.signal_name;
    // If the thread cannot start, standard output gets "Failed to handle SIGINTFailed to handle
    // SIGTERMFailed to handle SIGBUS" in one run, while the log gets separate entries. A null
    // `sigbus_failure_log` becomes an empty text, which LogText skips.
    face.signal_failure_lines = {
        {"Failed to handle SIGINT", name + ": Failed to handle SIGINT"},
        {"Failed to handle SIGTERM", name + ": Failed to handle SIGTERM"},
        {"Failed to handle SIGBUS",
         start.sigbus_failure_log != nullptr ? start.sigbus_failure_log : ""}};
    return face;
}

void ReportMainConfigFailure(LogLineWriter log) {
    std::puts(
        "\n\n ******************* Error in reading Config: Returning from Main "
        "*********************** \n");
    LogText(log,
            "\n******************* Error in reading Config: Returning from Main "
            "*********************** \n");
}

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // EBADF is the one error that means the descriptor is closed; an open one is left
        // untouched.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor: this very one.
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        // Another number means the slot was not filled as intended, so the extra descriptor is
        // given back. Going upwards keeps the lower slots occupied: with 0 and 2 closed, the first
        // open yields 0 and the second 2.
        if (opened != -1 && opened != fd)
            close(opened);
    }
}

int RunDaemonEntry(int (*entry)(int, char**), int argc, char** argv,
                   const EntryFailure& failure) noexcept {
    // Has to precede `entry`, since the first file opened there would otherwise take a free
    // standard number.
    OpenClosedStandardDescriptors();
    FILE* stream = failure.stream != nullptr ? failure.stream : stderr;
    try {
        // The guard covers this thread alone: an exception escaping another thread's function ends
        // the process through std::terminate.
        return entry(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stream, "%s: %s\n", failure.name, e.what());
    } catch (...) {
        std::fprintf(stream, "%s: unexpected failure\n", failure.name);
    }
    return failure.status;
}
