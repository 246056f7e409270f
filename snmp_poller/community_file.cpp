#include "snmp_poller/community_file.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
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
    // Readable by this user only, from the moment it exists.
    if (!gw::ReplaceFileAtomically(path, "defCommunity " + QuotedWord(community) + "\n", 0600)) {
        std::printf("SNMP: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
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
