// The daemon start-up kit: the one daemon face (DaemonFace, RunDaemonFace
// below) and the pieces it is made of. Every text is the daemon's own and
// comes in as data; each daemon keeps its exit statuses.
//
//   int main(int argc, char** argv) {
//       DaemonFace face;
//       face.name = "Example";
//       face.lock_path = "/tmp/Example";
//       face.instance_texts = [](const std::string& program) {
//           return BannerInstanceTexts(program, "Example");
//       };
//       face.prepare = [] { InitLogFile("/tmp/Log/Example/ExampleLog.txt"); };
//       face.run = [] { return ExampleLoop(); };
//       return RunDaemonFace(face, argc, argv);
//   }
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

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

// One line pair printed and logged when the signal thread cannot be set up.
struct SignalFailureText {
    std::string printed;  // printed as it stands (no line end added); empty: nothing
    std::string logged;   // logged; empty: nothing
};

// Makes SigHandler this daemon's (`name`, `form`, `log`) and starts the signal
// thread with it (`name` is also the name of the kernel bus-error lines). When
// the thread cannot be set up, prints and logs `failure_lines` in order and
// returns -1; start-up goes on either way. 0 when the thread runs.
int StartDaemonSignals(const char* name, SigHandlerForm form, LogLineWriter log,
                       const std::vector<SignalFailureText>& failure_lines);

// ---------------------------------------------------------------------------
// The one daemon face. A daemon is its main.cpp, its configuration, its
// message handler and its loop; the start-up around them is this one
// sequence, each daemon giving its own texts, order and statuses as data:
//   1. line-buffered standard output;
//   2. `prepare`: what the daemon does before the lock (its configuration,
//      its log directory and log file), in its own order;
//   3. the instance lock at `lock_path` with `instance_texts(program)`
//      (`after_lock` runs once it is held):
//      another instance running ends start-up with `client_status`, a lock
//      that cannot be handled with `error_status` (`on_not_daemon` runs
//      first in both cases);
//   4. the signal thread: the daemon's own `on_signal` when set, otherwise
//      the named SigHandler in `signal_form`; when the thread cannot start,
//      `signal_failure_lines` are printed and logged and start-up goes on;
//      `on_signals_started` runs when it does start (with
//      `signals_before_lock` this step comes between 2 and 3);
//   5. `run`: the rest (settings read after the lock, the MQTT bring-up,
//      the loop); its result is the daemon's status.
//
// The threading rule, the same in every daemon. libmosquitto acknowledges
// a QoS 1 message as it enters the message callback and reads nothing more
// from the socket until the callback returns. So:
//   - what must survive a kill (a collector's record and a forwarder's
//     delivery mark on its row, a command and its log row) is stored before
//     its callback returns, with the store's own retries: once the callback has
//     returned the broker counts it delivered, and while the callback works
//     the broker holds the rest (that back-pressure is what keeps nothing
//     from being lost while the daemon is slow);
//   - everything that only waits or drives outputs (a pause, relay timing,
//     GPIO and status-file writes, publish retries with waits) runs on the
//     daemon's own worker (common/message_worker.h) or its main loop, never
//     on the network thread: a wait there stalls the keepalive and every
//     other message.
enum class ProgramName {
    kArgv0,           // argv[0]
    kArgv1ElseArgv0,  // argv[1] when given, else argv[0]
};

struct DaemonFace {
    const char* name = "";       // the daemon's name: signal lines, the fallback program name
    const char* lock_path = "";  // board path of the instance lock
    ProgramName program = ProgramName::kArgv0;
    std::function<InstanceTexts(const std::string& program)> instance_texts;
    // The writer of the lock's and the signal thread's lines, first called
    // after `prepare` (which may set up the file it writes). Null: WriteLogLine.
    LogLineWriter log = nullptr;
    std::function<void()> prepare;
    // The lock's own progress lines left out (the outcome's texts still
    // printed and logged as given).
    bool quiet_lock = false;
    std::function<void()> on_not_daemon;
    // Runs once the lock is held, before the signal thread starts.
    std::function<void()> after_lock;
    int client_status = 0;
    int error_status = 1;
    std::function<void(int)> on_signal;
    SigHandlerForm signal_form = SigHandlerForm::kPrintAndLog;
    std::vector<SignalFailureText> signal_failure_lines;
    std::function<void()> on_signals_started;
    // The signal thread before the lock (the forwarders), not after it.
    bool signals_before_lock = false;
    std::function<int()> run;
};

// The program name `face` takes from the command line.
std::string FaceProgramName(const DaemonFace& face, int argc, char** argv);

// Runs the start-up above and then `face.run`; the status to end with.
int RunDaemonFace(const DaemonFace& face, int argc, char** argv);

// The start-up texts of the banner-form pollers (meter poller, RS232 poller,
// alarm trigger, and the SNMP poller with a few changes of its own).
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

// The banner pollers' face, `run` left for the poller to add: `prepare`
// makes the log directory and sets the log file and logrotate configuration;
// the instance lock takes the banner texts with `instance_name` (the program
// name is argv[0], `signal_name` when there is none); a client ends with 0, a
// lock that could not be handled with -1; the signal thread takes SigHandler's
// print-and-log form under `signal_name`, its failure lines printed without
// line ends. The face points at `lock_path` and `signal_name`, which must
// outlive it (string literals in every poller); the other texts are copied.
DaemonFace BannerFace(const BannerDaemonStart& start);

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
