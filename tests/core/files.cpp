/*
 * Wraps streams and POSIX calls for the tests and reports failed opens and writes through return
 * values. WriteFileText makes the parent directories through MakeDirs before it opens the file.
 */
#include "tests/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace gwtest {

std::optional<std::string> ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    // An empty file yields an empty string, which stays distinct from the nullopt of a failed
    // open.
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadWholeFile(const std::string& path) {
    return ReadFileText(path).value_or("<missing>");
}

bool MakeDirs(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    // mkdir(2) on each level, as `mkdir -p` does.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        // Stops at each '/' after the first character and at the end: "/a/b" makes "/a", then
        // "/a/b".
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    // EEXIST is also reported for a plain file, so the result depends on a directory really
    // standing there.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileText(const std::string& path, const std::string& text, unsigned mode) {
    const auto slash = path.rfind('/');
    // "name" and "/name" have no parent to create.
    if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash)))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take only part of the text, so the loop continues from the bytes already written.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // close may change errno, and the caller needs the write's error.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // O_CREAT's mode is masked by the umask and ignored for existing files.
    const bool ok = ::fchmod(fd, mode) == 0;
    // close stands first so that the descriptor is released even when fchmod failed.
    return ::close(fd) == 0 && ok;
}

int CountOccurrences(const std::string& haystack, const std::string& needle) {
    if (needle.empty())
        return 0;
    int n = 0;
    // Continues behind each match, so matches do not overlap: "aa" stands twice in "aaaa" and once
    // in "aaa".
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++n;
    return n;
}

}  // namespace gwtest
