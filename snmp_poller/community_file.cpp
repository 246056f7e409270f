#include "snmp_poller/community_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/root_path.h"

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

}  // namespace gw::snmp
