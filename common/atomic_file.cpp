#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/unique_handle.h"

namespace gw {

namespace {

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const std::string& text, mode_t mode,
                           ReplaceStep* failed) {
    ReplaceStep ignored = ReplaceStep::kNone;
    ReplaceStep& step = failed != nullptr ? *failed : ignored;
    step = ReplaceStep::kCreate;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // A name of its own beside the target (same file system, so the rename is
    // atomic); mkostemp creates it exclusively, so no file or link already
    // standing there is ever written through.
    std::string name = path + ".XXXXXX";
    std::vector<char> temporary(name.begin(), name.end());
    temporary.push_back('\0');
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) {
        return false;
    }
    name = temporary.data();
    step = ReplaceStep::kWrite;
    bool ok = fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) && fsync(fd.get()) == 0 &&
              fd.Close() == 0;
    if (ok) {
        step = ReplaceStep::kRename;
        ok = rename(name.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        const int err = errno;
        fd.reset();
        unlink(name.c_str());
        errno = err;
        return false;
    }
    step = ReplaceStep::kNone;
    return true;
}

}  // namespace gw
