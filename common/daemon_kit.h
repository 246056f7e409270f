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
#include <functional>
#include <initializer_list>
#include <optional>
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

// The I/O services' form, with the program name between < and >:
// "Start running Daemon <program> stuff", "Client able to connect to Daemon
// <program>", "Error in handling Daemon <program>" (each followed by
// `line_end`), logged "<name> Started As Daemon", "<name> Started As Client",
// "Error in handling Daemon <name>".
InstanceTexts ProgramInstanceTexts(const std::string& program, const std::string& name,
                                   const std::string& line_end = "");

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

// The same for a daemon whose own object takes the signals (the I/O services'
// HandleSignal): `handler` becomes the signal thread's handler, one per
// process, set before the thread starts. 0 when the thread runs; otherwise
// `failure_lines` are printed and logged and -1 is returned.
int StartObjectSignals(std::function<void(int)> handler, const char* name, LogLineWriter log,
                       std::initializer_list<SignalFailureLine> failure_lines);

// The start-up of the banner-form pollers (meter poller, RS232 poller, alarm
// trigger), which differ only in these texts.
struct BannerDaemonStart {
    const char* log_dir;
    const char* log_file;
    const char* logrotate_config;
    const char* lock_path;
    // The name in the instance lines ("<name> Started As Daemon", ...).
    const char* instance_name;
    // SigHandler's name, also in the logged "<name>: Failed to handle SIGINT"
    // and "... SIGTERM".
    const char* signal_name;
    // Logged after "Failed to handle SIGBUS"; nullptr: nothing is logged.
    const char* sigbus_failure_log;
    LogLineWriter log;
};

// In this order: line-buffered standard output, the log directory, log file
// and logrotate configuration, the instance lock with the banner texts, and
// the signal thread with SigHandler's print-and-log form (its failure lines
// printed without line ends). std::nullopt when this process is the daemon
// and goes on; otherwise the status to end with: 0 for a client, -1 when the
// lock could not be handled.
std::optional<int> StartBannerDaemon(const BannerDaemonStart& start, const char* program);

// The banner-form pollers' lines for a configuration that could not be read
// (the banner printed, the line logged through `log`); main() then ends.
void ReportMainConfigFailure(LogLineWriter log);

// How a daemon's main() reports an exception that reached it: the line
// "<name>: <what>" ("<name>: unexpected failure" for one that is not a
// std::exception) on `stream`, and the status main() then ends with.
struct EntryFailure {
    const char* name;
    FILE* stream;
    int status;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no
// device or file opened later (a serial line above all) takes its number and
// receives what is printed.
void OpenClosedStandardDescriptors();

// The body of every daemon's main(): first OpenClosedStandardDescriptors(),
// then runs `entry` and keeps any exception from
// leaving main(). Returns what `entry` returned, or failure.status. The
// daemon's main() ends with it in its own way (return, or ExitProcess while
// other threads still run).
int RunDaemonEntry(int (*entry)(int, char**), int argc, char** argv,
                   const EntryFailure& failure) noexcept;
