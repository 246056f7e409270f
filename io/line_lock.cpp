/*
 * Serialises programs on one serial line through flock on a file named after the device. Acquire
 * opens the file, blocks until the lock is granted and hands the descriptor to the returned
 * object, whose Release unlocks and closes it. The file itself stays behind for the next user.
 */
#include "io/line_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/root_path.h"

namespace gw::io {

std::string LineLockPath(const std::string& serial_port) {
    const size_t slash = serial_port.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? serial_port : serial_port.substr(slash + 1);
    return "/tmp/LCK.." + name;
}

LineLock& LineLock::operator=(LineLock&& other) noexcept {
    if (this != &other) {
        // A lock already held is given up before the other one is taken over.
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LineLock LineLock::Acquire(const std::string& serial_port) {
    LineLock lock;
    const std::string path = RootPath(LineLockPath(serial_port));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("Line lock '%s' not taken: %s\n", path.c_str(), std::strerror(errno));
        return lock;
    }
    int rc;
    do {
        // A signal can interrupt the wait, which is then simply resumed.
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        std::printf("Line lock '%s' not taken: %s\n", path.c_str(), std::strerror(errno));
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

void LineLock::Release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace gw::io
