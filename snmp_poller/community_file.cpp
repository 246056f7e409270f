#include "snmp_poller/community_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/root_path.h"

extern char** environ;

namespace gw::snmp {

namespace {

constexpr const char* kFileName = "snmp.conf";

// The directory exists as the poller's own, entered by no one else: made now
// with mode 0700, or found so (a symbolic link, another owner or access for
// others and the community could be read or the file replaced).
bool PrivateDirectory(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The community as one word of snmpget's configuration syntax: in double
// quotes, a quote or backslash inside escaped with a backslash.
std::string QuotedWord(const std::string& text) {
    std::string word = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            word += '\\';
        word += c;
    }
    return word + "\"";
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string CommunityFile::Refused(const std::string& community) {
    for (char c : community) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "it holds a control character";
    }
    return "";
}

bool CommunityFile::Write(const std::string& dir, const std::string& community) {
    dir_.clear();
    empty_community_ = community.empty();
    if (empty_community_)
        return true;
    const std::string real = RootPath(dir);
    if (real.empty() || !PrivateDirectory(real)) {
        std::printf(
            "SNMP: cannot use %s as the private directory of the read community (it must be a "
            "directory of this user that no one else may enter): no community is given to "
            "snmpget\n",
            real.empty() ? dir.c_str() : real.c_str());
        return false;
    }
    const std::string path = real + "/" + kFileName;
    const std::string part = path + ".new";
    unlink(part.c_str());
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::printf("SNMP: cannot write %s: %s\n", part.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(fd, "defCommunity " + QuotedWord(community) + "\n");
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(part.c_str(), path.c_str()) != 0) {
        std::printf("SNMP: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        unlink(part.c_str());
        return false;
    }
    dir_ = real;
    return true;
}

std::vector<std::string> CommunityFile::CommunityArguments() const {
    if (empty_community_)
        return {"-c", ""};
    return {};
}

std::map<std::string, std::string> CommunityFile::ChildEnvironment() const {
    if (dir_.empty())
        return {};
    const char* list = getenv("SNMPCONFPATH");
    if (list != nullptr && list[0] != '\0')
        return {{"SNMPCONFPATH", std::string(list) + ":" + dir_}};
    return {{"SNMP_PERSISTENT_DIR", dir_}};
}

int RunCapturingWithEnvironment(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env,
                                std::string* output) {
    if (output != nullptr)
        output->clear();
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (env.count(name) == 0)
            entries.push_back(entry);
    }
    for (const auto& [name, value] : env)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The daemon blocks signals for its signal thread: the child starts with
    // none blocked and every signal at its default action.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            if (output != nullptr)
                output->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    return WaitForChild(pid);
}

}  // namespace gw::snmp
