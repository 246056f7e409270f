#include "tests/support/command_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/process.h"

namespace gwtest {

std::string CommandOutput(const std::vector<std::string>& argv) {
    if (argv.empty() || !RequireProgram(argv[0]))
        return "";
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string SqliteRows(const std::string& db_file, const std::string& sql) {
    // A daemon may be writing the file at this moment: wait for its lock as
    // the daemons do, instead of taking "database is locked" for no rows.
    return CommandOutput({"sqlite3", "-cmd", ".timeout 10000", "-separator", "|", db_file, sql});
}

}  // namespace gwtest
