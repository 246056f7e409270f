// Replacing a file whole: the new text goes to a temporary file beside the
// target, reaches the disk (fsync), and is then renamed over the target. A
// reader, or the board after a power cut, finds the old text or the new one,
// never a file cut short or empty. The temporary file is created fresh (never
// an existing file or a link followed) and is removed again when anything
// fails, and the target then keeps its old text.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace gw {

// The step at which a replace failed, for callers that report an unopenable
// file apart from one that could not be written.
enum class ReplaceStep {
    kNone,    // replaced
    kCreate,  // the temporary file could not be made (directory missing, not writable)
    kWrite,   // writing, syncing or closing it failed (disk full, ...)
    kRename,  // it could not take the target's place
};

// Replaces the file at `path` (a real path: a board path goes through
// RootPath() first) with `text`; the file gets the permission bits `mode`
// (the umask does not narrow them). True when the new text is in place;
// false with errno telling why (the directory missing or not writable, the
// disk full, ...), the target as it was and, when `failed` is given, the step
// that failed in it.
// (Defined in this header so that the stand-alone demo tools use it without
// linking the common library.)
inline bool ReplaceFileAtomically(const std::string& path, const std::string& text,
                                  mode_t mode = 0644, ReplaceStep* failed = nullptr);

namespace atomic_file_detail {

inline bool WriteAll(int fd, const std::string& text) {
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

}  // namespace atomic_file_detail

inline bool ReplaceFileAtomically(const std::string& path, const std::string& text, mode_t mode,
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
    bool ok = fchmod(fd.get(), mode) == 0 && atomic_file_detail::WriteAll(fd.get(), text) &&
              fsync(fd.get()) == 0 && fd.Close() == 0;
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
