/*
 * Starts programs as child processes with their output in files, follows them with waitpid, and
 * ends them together with their process group. Start() prepares arguments, environment and
 * descriptors before fork and learns through a pipe whether exec worked. pid_ and status_ carry
 * the state from there: status_ stays empty until the child is reaped, which Running(), Stop() or
 * a failed Start() does, and once it is set no signal goes to that pid. The destructor stops the
 * child and, in a failed test, prints the end of its output.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

extern char** environ;

#include "tests/support/wait.h"

namespace gwtest {
namespace {

std::atomic<unsigned> g_sequence{0};

bool IsExecutable(const std::string& path) {
    struct stat st;
    // Directories pass the X_OK test too, hence the check for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ExitStatus FromWaitStatus(int status) {
    ExitStatus s;
    // The waits in this file do not ask for stopped children, so a status is either an exit or a
    // signal.
    if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

std::string Tail(const std::string& text, size_t max) {
    // Cuts by bytes: 5000 bytes with a max of 4000 become "..." and the last 4000.
    return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

// The ELF identity of a program (class, byte order, machine), or empty for a
// file that is no ELF program (a script).
std::string ElfMachine(const std::string& path) {
    unsigned char header[20];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    // 20 bytes reach just past e_machine at offset 18. Its two bytes are kept raw, since
    // identities are only compared for equality.
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "\177ELF", 4) != 0)
        return "";
    // EI_CLASS, EI_DATA and e_machine.
    return std::string{static_cast<char>(header[4]), static_cast<char>(header[5]),
                       static_cast<char>(header[18]), static_cast<char>(header[19])};
}

// The command line prefix that runs `path` on this machine: empty for one of
// this machine's programs, the emulator and its options for a board program
// (see process.h). False (with a gtest failure) when a board program is to
// run and no emulator is named.
bool LauncherFor(const std::string& path, const std::string& argv0,
                 std::vector<std::string>* prefix) {
    prefix->clear();
    // With the variable unset or empty, every program is started directly and no header is read.
    const char* bin_dir = std::getenv("GW_TARGET_BIN_DIR");
    if (bin_dir == nullptr || *bin_dir == '\0')
        return true;
    // Read once, as the running test binary's identity cannot change.
    static const std::string own = ElfMachine("/proc/self/exe");
    const std::string machine = ElfMachine(path);
    if (machine.empty() || machine == own)
        return true;
    // The prefix passes argv0 after -0 because the argv[0] given to exec goes to the emulator, not
    // to the program it runs.
    const char* emulator = std::getenv("GW_TARGET_EMULATOR");
    const char* sysroot = std::getenv("GW_TARGET_SYSROOT");
    const std::string emulator_path = emulator ? FindProgram(emulator) : "";
    if (emulator_path.empty() || sysroot == nullptr || *sysroot == '\0') {
        ADD_FAILURE() << path << " is a board program: it needs GW_TARGET_EMULATOR (found: "
                      << (emulator ? emulator : "unset") << ") and GW_TARGET_SYSROOT ("
                      << (sysroot ? sysroot : "unset") << ")";
        return false;
    }
    *prefix = {emulator_path, "-0", argv0, "-L", sysroot};
    return true;
}

}  // namespace

std::string ExitStatus::Describe() const {
    if (exited)
        return "exit " + std::to_string(code);
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // -1 tells a process that is gone from one that has used 0 ticks so far.
    if (!std::getline(in, text)) {
        return -1;
    }
    // The fields after the command name, which may hold blanks, in brackets.
    const size_t close = text.rfind(')');
    // The search runs from the end because the name may itself hold a bracket: in "12 (a) b) S 1"
    // it finds the one before S. Adding 2 skips the bracket and the blank, so the first field read
    // is the state.
    if (close == std::string::npos || close + 2 > text.size()) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long total = 0;
    // state is field 3; utime, stime, cutime and cstime are fields 14 to 17.
    for (int n = 3; n <= 17 && fields >> field; ++n) {
        // Adds user and system time of the process and of the children it has waited for, in clock
        // ticks.
        if (n >= 14) {
            total += std::stol(field);
        }
    }
    return total;
}

std::string FindProgram(const std::string& program) {
    if (program.empty())
        return "";
    // A name with a slash is taken as a path and not searched for.
    if (program.find('/') != std::string::npos)
        return IsExecutable(program) ? program : "";
    // Looked at before PATH, so a program found here hides an installed one of the same name.
    if (IsExecutable(BinPath(program)))
        return BinPath(program);
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // An ordinary user's PATH often lacks the sbin directories, where daemons tend to be
    // installed.
    dirs += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::string::size_type start = 0;
    // The last entry sets start past the end, which stops the loop: for "/a:/b" the entries end at
    // 2 and 5, and start goes 0, 3, 6. Empty entries are skipped.
    while (start <= dirs.size()) {
        auto colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        const std::string dir = dirs.substr(start, colon - start);
        if (!dir.empty() && IsExecutable(dir + "/" + program))
            return dir + "/" + program;
        start = colon + 1;
    }
    return "";
}

bool RequireProgram(const std::string& program) {
    if (!FindProgram(program).empty())
        return true;
    const char* target = std::getenv("GW_TARGET_BIN_DIR");
    ADD_FAILURE() << "this test needs " << program << ", which is neither built in "
                  << (target && *target ? std::string(target) + " or " : std::string())
                  << GW_BIN_DIR << " nor installed on this machine";
    return false;
}

Process::~Process() {
    // Stopped first, so the output is complete when its tail is printed; the private directory
    // goes last because the tail may be read from it.
    Stop();
    if (::testing::Test::HasFailure() && !name_.empty())
        DumpTail();
    if (!private_dir_.empty()) {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(private_dir_, ec);
    }
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args,
                    const Options& options) {
    // Running() also reaps a child that has ended, so the same object can be started again; the
    // old status is dropped below.
    if (pid_ > 0 && Running()) {
        ADD_FAILURE() << "Process " << name_ << " is already running";
        return false;
    }
    pid_ = -1;
    status_.reset();

    const std::string path = FindProgram(program);
    if (path.empty()) {
        // Called for its failure message alone, since the lookup has already failed.
        RequireProgram(program);
        return false;
    }
    name_ = BaseName(path);

    // Output files.
    std::string out_dir = options.output_dir;
    if (out_dir.empty()) {
        // Files under GATEWAY_ROOT outlive the test. The private directory is made once per
        // object, shared by its later starts, and removed by the destructor.
        if (const char* root = std::getenv("GATEWAY_ROOT")) {
            out_dir = std::string(root) + "/testout";
        } else {
            if (private_dir_.empty()) {
                char tmpl[] = "/tmp/gwoutXXXXXX";
                if (::mkdtemp(tmpl) == nullptr) {
                    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
                    return false;
                }
                private_dir_ = tmpl;
            }
            out_dir = private_dir_;
        }
    }
    if (!MakeDirs(out_dir)) {
        ADD_FAILURE() << "cannot create output directory " << out_dir;
        return false;
    }
    // The pid and the counter keep apart the files of parallel test processes and of repeated
    // starts.
    const std::string stem = out_dir + "/" + name_ + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(g_sequence++);
    out_path_ = stem + ".out";
    err_path_ = stem + ".err";

    // Everything the child needs is prepared before fork: after fork in a
    // threaded process only async-signal-safe calls are allowed.
    const std::string argv0 = options.argv0.empty() ? program : options.argv0;
    std::vector<std::string> argv_s;  // a board program: the emulator's words first
    if (!LauncherFor(path, argv0, &argv_s))
        return false;
    const std::string exec_path = argv_s.empty() ? path : argv_s.front();
    // Gives {argv0, args...} for a direct start and {emulator, -0, argv0, -L, sysroot, path,
    // args...} for a board program. exec_path is chosen before this line, while an empty argv_s
    // still means a direct start.
    argv_s.push_back(argv_s.empty() ? argv0 : path);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // The map holds one value per name. Inherited entries come first, then removals, then the
    // given values, so a name in both unset_env and env ends up set.
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& name : options.unset_env)
        env.erase(name);
    for (const auto& [k, v] : options.env)
        env[k] = v;
    // Keeps local times in the output independent of the machine's zone. A TZ removed through
    // unset_env becomes UTC as well.
    if (env.find("TZ") == env.end())
        env["TZ"] = "UTC";
    std::vector<std::string> envp_s;
    for (const auto& [k, v] : env)
        envp_s.push_back(k + "=" + v);
    // execve needs null-terminated arrays of pointers. These point into argv_s and envp_s, which
    // must not change from here on.
    std::vector<char*> argv;
    for (auto& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envp_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Close-on-exec keeps these descriptors out of programs started by other threads; the copies
    // dup2 makes in the child lack the flag and stay open.
    const int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out_fd = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The -1 values let the cleanup below skip ends that pipe2 did not create.
    int exec_pipe[2] = {-1, -1};  // carries errno when exec fails
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot prepare child descriptors: " << std::strerror(errno);
        for (int fd : {in_fd, out_fd, err_fd, exec_pipe[0], exec_pipe[1]})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        for (int fd : {in_fd, out_fd, err_fd, exec_pipe[0], exec_pipe[1]})
            ::close(fd);
        return false;
    }
    if (pid == 0) {
        // Child: own process group (Stop() can clean up grandchildren), die
        // with the test, default signal state, descriptors 0-2 only.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, its death signal will never come, so the
        // child leaves by itself.
        if (::getppid() != parent)
            ::_exit(127);
        // Blocked and ignored signals survive exec, so without this reset the program would start
        // with the test's settings. SIGKILL and SIGSTOP refuse a new handler, and that result is
        // ignored.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl;
        std::memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &dfl, nullptr);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        const int report = exec_pipe[1];
        // Close everything else except the exec report pipe (close-on-exec).
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != report)
                ::close(fd);
        // A failed chdir goes through the same pipe as a failed exec, so Start() reports both as
        // "cannot run".
        if (cwd != nullptr && ::chdir(cwd) != 0) {
            const int e = errno;
            (void)!::write(report, &e, sizeof e);
            ::_exit(127);
        }
        ::execve(exec_path.c_str(), argv.data(), envp.data());
        // Saved at once, because write may change errno. _exit skips the exit handlers and
        // buffered output copied from the test process.
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }

    ::close(in_fd);
    ::close(out_fd);
    ::close(err_fd);
    ::close(exec_pipe[1]);
    // A successful exec closes the child's end of the pipe and the read returns 0; a failure
    // delivers a whole int with its errno. The parent's own write end had to be closed first, or
    // end of file would never come. Start() thus returns only once the outcome of exec is known.
    int child_errno = 0;
    ssize_t n;
    do {
        n = ::read(exec_pipe[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    ::close(exec_pipe[0]);
    pid_ = pid;
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        // The failed child is reaped here, so a later Stop() just returns this status.
        int status = 0;
        ::waitpid(pid, &status, 0);
        status_ = FromWaitStatus(status);
        ADD_FAILURE() << "cannot run " << exec_path << ": " << std::strerror(child_errno);
        return false;
    }
    return true;
}

bool Process::Running() {
    // After reaping, the pid may belong to another process, so it is not asked about again.
    if (pid_ <= 0 || status_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid_) {
        status_ = FromWaitStatus(status);
    } else {
        status_ = ExitStatus{};  // lost (reaped elsewhere); treat as gone
    }
    return false;
}

std::string Process::Stdout() const {
    return ReadFileText(out_path_).value_or("");
}
std::string Process::Stderr() const {
    return ReadFileText(err_path_).value_or("");
}

int Process::CountOutput(const std::string& text) const {
    return CountOccurrences(Stdout(), text) + CountOccurrences(Stderr(), text);
}

bool Process::WaitForOutputLine(const std::string& text, milliseconds timeout, int occurrences) {
    // The child's end also stops the wait, as it can write nothing more. Counting again afterwards
    // catches text written between the last count and the exit.
    WaitUntil([&] { return CountOutput(text) >= occurrences || !Running(); }, timeout);
    return CountOutput(text) >= occurrences;
}

std::optional<ExitStatus> Process::WaitForExit(milliseconds timeout) {
    if (pid_ <= 0)
        return std::nullopt;
    // Running() reaps the child and fills status_. After a timeout status_ is still empty and the
    // child runs on.
    WaitUntil([&] { return !Running(); }, timeout, milliseconds(10));
    return status_;
}

bool Process::Signal(int sig) {
    // Asked first, so that the signal cannot reach a process that has taken over a reaped child's
    // pid.
    if (!Running())
        return false;
    return ::kill(pid_, sig) == 0;
}

// Relies on the setpgid(0, 0) in the child, which makes its group id equal to pid_; the minus sign
// addresses the whole group.
void Process::KillGroup() {
    // The child is still unreaped here (running or a zombie), so its process
    // group id cannot have been reused.
    ::kill(-pid_, SIGKILL);
}

std::optional<ExitStatus> Process::Stop(milliseconds grace) {
    if (pid_ <= 0)
        return std::nullopt;
    // A child reaped earlier gets no signal, nor does its group, since both ids may be in use
    // again.
    if (status_)
        return status_;
    ::kill(pid_, SIGTERM);
    // Wait without reaping, so the group can still be cleaned up afterwards.
    const bool ended = WaitUntil(
        [&] {
            // waitid also returns 0 when nothing has ended yet. si_pid is 0 then, so the structure
            // is zeroed and the pid compared; WNOWAIT leaves the zombie in place for the final
            // waitpid.
            siginfo_t info;
            std::memset(&info, 0, sizeof info);
            return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   info.si_pid == pid_;
        },
        grace, milliseconds(10));
    // Sent after an orderly exit too, for helpers the child left behind. A zombie is not affected,
    // so its exit status is still the one read below.
    KillGroup();
    int status = 0;
    pid_t r;
    do {
        // Needs no timeout, as SIGKILL has been sent by now. A child that outlasted the grace
        // period normally shows up here as ended by signal 9.
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    status_ = r == pid_ ? FromWaitStatus(status) : ExitStatus{};
    if (!ended)
        std::cerr << "[gwtest] " << name_ << " ignored SIGTERM; killed\n";
    return status_;
}

void Process::DumpTail() const {
    std::cerr << "----- " << name_ << " (pid " << pid_ << ")"
              << (status_ ? ", " + status_->Describe() : std::string()) << " stdout: " << out_path_
              << "\n"
              << Tail(Stdout(), 4000) << "\n----- " << name_ << " stderr: " << err_path_ << "\n"
              << Tail(Stderr(), 4000) << "\n-----\n";
}

}  // namespace gwtest
