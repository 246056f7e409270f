// The daemon start-up kit: the pieces every daemon's start-up is made of, in
// the order the daemon itself chooses (the collector and the meter poller take
// the instance lock first; the forwarders read their configuration, make their
// log directory and start the signal thread first). Every text is the
// daemon's own and comes in as data; each daemon keeps its exit statuses.
//
//   const InstanceOutcome lock = TakeInstanceLock("/tmp/Example", program,
//       BannerInstanceTexts(program, "Example"), WriteLogLine);
//   if (lock != InstanceOutcome::kDaemon) return lock == InstanceOutcome::kClient ? 0 : 1;
//   StartDaemonSignals("Example", SigHandlerForm::kPrintAndLog, WriteLogLine,
//                      {{"Failed to handle SIGINT", "Example: Failed to handle SIGINT"}});
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "common/log.h"
#include "common/sig_handler.h"

// What the single-instance check made of this process (ProcessHandler's 0, 1
// and -1).
enum class InstanceOutcome {
    kDaemon,  // the lock is held: go on as the daemon
    kClient,  // another instance runs: end
    kError,   // neither: end
};

// The line printed (a line end is added) and the line logged for each
// outcome. An empty text is neither printed nor logged.
struct InstanceTexts {
    std::string daemon_line;
    std::string daemon_log;
    std::string client_line;
    std::string client_log;
    std::string error_line;
    std::string error_log;
};

// The banner form with the program name (collector, meter poller):
// "/$$$$$$$$$$ Start running Daemon <program> stuff $$$$$$$$$$$$$$$/" ...,
// logged "<name> Started As Daemon", "<name> Started As Client",
// "Error in handling Daemon <name>".
InstanceTexts BannerInstanceTexts(const std::string& program, const std::string& name);

// The plain form (the forwarders): "<name> Started as Daemon",
// "Client able to connect to Daemon", "Error in handling Daemon", logged as in
// the banner form.
InstanceTexts PlainInstanceTexts(const std::string& name);

// Takes the lock at `lock_path` (board path) with ProcessHandler (two
// attempts, `program` in its lines). On kClient and kError the instance
// socket is closed before the line is logged. Prints and logs (through `log`)
// the outcome's lines. A null `log` stands for WriteLogLine (here and below).
InstanceOutcome TakeInstanceLock(const char* lock_path, const char* program,
                                 const InstanceTexts& texts, LogLineWriter log);

// One line pair printed and logged when the signal thread cannot be set up:
// `printed` goes out as it stands (no line end added); `logged` may be nullptr.
struct SignalFailureLine {
    const char* printed;
    const char* logged;
};

// Makes SigHandler this daemon's (`name`, `form`, `log`) and starts the signal
// thread with it (`name` is also the name of the kernel bus-error lines). When
// the thread cannot be set up, prints and logs `failure_lines` in order and
// returns -1; start-up goes on either way. 0 when the thread runs.
int StartDaemonSignals(const char* name, SigHandlerForm form, LogLineWriter log,
                       std::initializer_list<SignalFailureLine> failure_lines);

// How a daemon's main() reports an exception that reached it: the line
// "<name>: <what>" ("<name>: unexpected failure" for one that is not a
// std::exception) on `stream`, and the status main() then ends with.
struct EntryFailure {
    const char* name;
    FILE* stream;
    int status;
};

// The body of every daemon's main(): runs `entry` and keeps any exception from
// leaving main(). Returns what `entry` returned, or failure.status. The
// daemon's main() ends with it in its own way (return, or ExitProcess while
// other threads still run).
int RunDaemonEntry(int (*entry)(int, char**), int argc, char** argv,
                   const EntryFailure& failure) noexcept;
