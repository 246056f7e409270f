/*
 * Tests whether a directory can be opened and writes one line of text to a file, both on the path
 * that RootPath gives, with owning handles that close on early returns.
 */
#include "common/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/root_path.h"
#include "common/trace.h"
#include "common/unique_handle.h"

int CheckDirectoryExists(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    const std::string full = RootPath(path);
    if (access(full.c_str(), F_OK) != 0) {
        return -1;
    }
    const gw::UniqueDir dir(opendir(full.c_str()));
    // Getting here means access found the path, so a failed opendir gives -2, not -1.
    return dir ? 1 : -2;
}

int EchoToFile(const std::string& path, const std::string& text) {
    const std::string full = RootPath(path);
    gw::UniqueFd fd(open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) {
        return -1;
    }
    const std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd.get(), line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Closing the descriptor may change errno, so the write's error is kept and put back
            // for the caller.
            const int err = errno;
            fd.reset();
            errno = err;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    // Close can still report a write error, so its result decides success too.
    return fd.Close() == 0 ? 0 : -1;
}
