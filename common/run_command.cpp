#include "common/run_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/root_path.h"

namespace {

// Waits for `pid` and turns its end into the result of RunCommand.
int WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// Starts argv with the default signal set-up (the daemons block signals for
// their signal thread; a child must not inherit that). `stdout_fd` >= 0
// replaces the child's standard output, `stderr_fd` >= 0 its standard error.
pid_t Spawn(const std::vector<std::string>& argv, int stdout_fd, int stderr_fd = -1,
            const std::map<std::string, std::string>& env = {}) {
    if (argv.empty() || argv[0].empty()) {
        errno = EINVAL;
        return -1;
    }
    // The child's environment, made before the fork: this process's, with
    // `env`'s entries in place of any of the same name.
    std::vector<std::string> entries;
    std::vector<char*> envp;
    if (!env.empty()) {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            const std::string entry = *e;
            if (env.count(entry.substr(0, entry.find('='))) == 0) {
                entries.push_back(entry);
            }
        }
        for (const auto& [name, value] : env) {
            entries.push_back(name + "=" + value);
        }
        for (std::string& entry : entries) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
    }
    const std::string program = argv[0][0] == '/' ? RootPath(argv[0]) : argv[0];
    if (program.empty()) {
        errno = ENOENT;  // a path RootPath() refused (and named): nothing is run
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    args.push_back(const_cast<char*>(program.c_str()));
    for (size_t i = 1; i < argv.size(); ++i) {
        args.push_back(const_cast<char*>(argv[i].c_str()));
    }
    args.push_back(nullptr);

    // fork + exec with a close-on-exec pipe that carries the exec error back:
    // unlike posix_spawn, this reports a program that cannot be started the
    // same way on every C library and under user-mode emulation.
    int err_pipe[2];
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        return -1;
    }
    // A bare name is looked up in PATH; any name with a slash is used as it is.
    const bool search = program.find('/') == std::string::npos;
    const pid_t pid = fork();
    if (pid < 0) {
        const int saved = errno;
        close(err_pipe[0]);
        close(err_pipe[1]);
        errno = saved;
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        struct sigaction dfl;
        memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) {
                sigaction(sig, &dfl, nullptr);
            }
        }
        sigset_t empty;
        sigemptyset(&empty);
        sigprocmask(SIG_SETMASK, &empty, nullptr);
        if (stdout_fd >= 0 && stdout_fd != STDOUT_FILENO) {
            if (dup2(stdout_fd, STDOUT_FILENO) < 0) {
                const int e = errno;
                (void)!write(err_pipe[1], &e, sizeof e);
                _exit(127);
            }
        }
        if (stderr_fd >= 0 && stderr_fd != STDERR_FILENO) {
            if (dup2(stderr_fd, STDERR_FILENO) < 0) {
                const int e = errno;
                (void)!write(err_pipe[1], &e, sizeof e);
                _exit(127);
            }
        }
        char** const child_env = envp.empty() ? environ : envp.data();
        if (search) {
            execvpe(program.c_str(), args.data(), child_env);
        } else {
            execve(program.c_str(), args.data(), child_env);
        }
        const int e = errno;
        (void)!write(err_pipe[1], &e, sizeof e);
        _exit(127);
    }
    close(err_pipe[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = read(err_pipe[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(err_pipe[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        // exec failed: reap the child and report the error as a start failure.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        errno = child_errno;
        return -1;
    }
    return pid;
}

}  // namespace

int RunCommand(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, -1);
    if (pid < 0) {
        return -1;
    }
    return WaitForChild(pid);
}

int RunCommandCapture(const std::vector<std::string>& argv, std::string* output,
                      const std::map<std::string, std::string>& env) {
    if (output != nullptr) {
        output->clear();
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = Spawn(argv, fds[1], -1, env);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (output != nullptr) {
                output->append(buffer, static_cast<size_t>(n));
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    return WaitForChild(pid);
}

int RunCommandDetached(const std::vector<std::string>& argv) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) {
        return -1;
    }
    const pid_t pid = Spawn(argv, null_fd, null_fd);
    const int saved = errno;
    close(null_fd);
    if (pid < 0) {
        errno = saved;
        return -1;
    }
    try {
        std::thread([pid] { WaitForChild(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread for the reaper: the child stays a zombie until the daemon
        // ends, which is better than not running the action.
    }
    return 0;
}

int MakeDirectories(const std::string& path) {
    const std::string full = RootPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return -1;
    }
    // mkdir(2) on each level, as "mkdir -p" does; a level that exists is fine.
    for (size_t pos = 1; pos <= full.size(); ++pos) {
        if (pos != full.size() && full[pos] != '/') {
            continue;
        }
        const std::string level = full.substr(0, pos);
        if (level.empty() || level.back() == '/') {
            continue;
        }
        if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
            return -1;
        }
    }
    struct stat st;
    if (stat(full.c_str(), &st) != 0) {
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}
