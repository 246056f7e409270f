// Runs a built executable (or any program) as a child process of the test.
//
// The child's standard output and error go to files (never pipes, so a child
// cannot block on a full pipe and never holds ctest's output open), its stdin
// is /dev/null, and it is started with PR_SET_PDEATHSIG(SIGKILL) in its own
// process group, so nothing outlives a crashed test. The destructor always
// stops what was started; when the current test has failed it first prints
// the tail of the child's output to stderr, to show why.
//
// PR_SET_PDEATHSIG fires when the *thread* that forked the child ends: start
// processes from the test's main thread (fixtures and test bodies are fine),
// not from short-lived helper threads.
//
// The board's programs: when GW_TARGET_BIN_DIR names the board build's bin
// directory, the programs of this tree are taken from there (BinPath), and a
// program built for another processor than this machine's is run as
//   $GW_TARGET_EMULATOR -0 <argv0> -L $GW_TARGET_SYSROOT <program> args...
// (qemu-user), exec'd by the child itself: the pid the test holds is the
// program's own, the emulator passes the signals it receives on to the
// program, and PR_SET_PDEATHSIG, the process group and the network namespace
// carry over as they do for a program of this machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait.h"

namespace gwtest {

// How a child ended.
struct ExitStatus {
    bool exited = false;  // true: ended through exit(); `code` holds the status
    int code = -1;        // exit status when `exited`
    int signal = 0;       // terminating signal when !exited
    bool operator==(const ExitStatus& o) const {
        return exited == o.exited && code == o.code && signal == o.signal;
    }
    std::string Describe() const;  // "exit 0", "signal 9 (Killed)"
};

class Process {
  public:
    struct Options {
        // Extra or overriding environment entries. The child inherits this
        // process's environment (GATEWAY_ROOT from TempRoot among it). TZ is
        // set to "UTC" unless given here or already set in the environment.
        std::map<std::string, std::string> env;
        // Environment names removed from the child's environment.
        std::vector<std::string> unset_env;
        // Directory for <name>.<pid>.out / .err. Empty: "$GATEWAY_ROOT/testout"
        // when GATEWAY_ROOT is set, otherwise a private temporary directory
        // removed by the destructor.
        std::string output_dir;
        // Working directory of the child; empty keeps the test's.
        std::string cwd;
        // argv[0] as the child sees it; empty: the program name as given.
        std::string argv0;
    };

    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` with `args` (argv[1..]). A program name without '/' is
    // looked up first among the built programs (BinPath), then in PATH, then in
    // /usr/sbin and /sbin; a name with '/' is used as given. Returns false (and
    // adds a gtest failure) when the program cannot be found or forked; a
    // Process can be started once (Stop() first to start again).
    bool Start(const std::string& program, const std::vector<std::string>& args = {},
               const Options& options = Options());

    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }
    // True while the child has been started and not yet reaped.
    bool Running();

    // The child's output so far.
    std::string Stdout() const;
    std::string Stderr() const;
    const std::string& StdoutPath() const { return out_path_; }
    const std::string& StderrPath() const { return err_path_; }

    // How often `text` occurs in stdout plus stderr so far.
    int CountOutput(const std::string& text) const;

    // Waits until `text` occurs in the child's stdout or stderr (at least
    // `occurrences` times in total). Returns false at the bound, or as soon as
    // the child has ended without producing it.
    bool WaitForOutputLine(const std::string& text, milliseconds timeout = kMustCome,
                           int occurrences = 1);

    // Waits for the child to end and reaps it. std::nullopt when it is still
    // running at the bound (or was never started).
    std::optional<ExitStatus> WaitForExit(milliseconds timeout = kMustCome);

    // Sends `sig` to the child. False when it is not running.
    bool Signal(int sig);

    // Stops the child: SIGTERM, then SIGKILL to its whole process group if it
    // has not ended within `grace`. Returns how it ended (std::nullopt when
    // nothing was running). Safe to call repeatedly.
    std::optional<ExitStatus> Stop(milliseconds grace = milliseconds(5000));

    // The exit status once reaped (by WaitForExit or Stop).
    const std::optional<ExitStatus>& Status() const { return status_; }

  private:
    void KillGroup();
    void DumpTail() const;

    pid_t pid_ = -1;
    std::string name_;
    std::string out_path_;
    std::string err_path_;
    std::string private_dir_;  // removed by the destructor when set
    std::optional<ExitStatus> status_;
};

// The processor time `pid` has used so far (user and system, its own and that
// of the children it has reaped), in clock ticks; -1 once it has ended. A
// daemon that only waits uses next to none; one that spins uses a whole core.
long CpuTicks(pid_t pid);

// Resolves a program name as Process::Start does; empty when not found.
std::string FindProgram(const std::string& program);

// True when `program` can be found as Process::Start looks for it; otherwise
// adds a gtest failure saying that the test needs it (a daemon of this tree
// that was not built, or a tool of this machine that is not installed).
// A missing program is a failed test, never a skipped one.
bool RequireProgram(const std::string& program);

}  // namespace gwtest
