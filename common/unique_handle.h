// Owners of the C library's handles: a stdio stream, a file descriptor, a
// directory stream. Each closes its handle exactly once (when it goes out of
// scope, or earlier with Close() or reset()), can be moved but not copied,
// and hands the handle on with release() when someone else is to own it.
//
//   gw::UniqueFile file(std::fopen(path, "r"));
//   if (!file) return -1;
//   std::fgets(line, sizeof line, file.get());
//
// Close() is for the callers whose result depends on the close (a written
// file whose last bytes only fail to reach the disk at close).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace gw {

template <typename Traits>
class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::kNone; }

    // Gives the handle up without closing it; the owner is empty afterwards.
    Handle release() noexcept { return std::exchange(handle_, Traits::kNone); }

    // Closes the handle held (if any) and takes `handle` instead.
    void reset(Handle handle = Traits::kNone) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::kNone) {
            (void)Traits::Close(old);
        }
    }

    // Closes the handle now: the close call's result (0 on success), or -1
    // with errno EBADF when nothing was held. The owner is empty afterwards,
    // whatever the result: a failed close still releases the handle.
    int Close() noexcept {
        const Handle old = release();
        if (old == Traits::kNone) {
            errno = EBADF;
            return -1;
        }
        return Traits::Close(old);
    }

    friend bool operator==(const UniqueHandle& owner, Handle handle) noexcept {
        return owner.handle_ == handle;
    }
    friend bool operator!=(const UniqueHandle& owner, Handle handle) noexcept {
        return owner.handle_ != handle;
    }

  private:
    Handle handle_ = Traits::kNone;
};

struct FileTraits {
    using Handle = FILE*;
    static constexpr Handle kNone = nullptr;
    static int Close(Handle file) { return std::fclose(file); }
};

struct FdTraits {
    using Handle = int;
    static constexpr Handle kNone = -1;
    static int Close(Handle fd) { return ::close(fd); }
};

struct DirTraits {
    using Handle = DIR*;
    static constexpr Handle kNone = nullptr;
    static int Close(Handle dir) { return ::closedir(dir); }
};

using UniqueFile = UniqueHandle<FileTraits>;
using UniqueFd = UniqueHandle<FdTraits>;
using UniqueDir = UniqueHandle<DirTraits>;

}  // namespace gw
