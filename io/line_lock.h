// The shared line lock of a half-duplex RS485 line: every program that talks
// on the line (the meter poller, the alarm trigger, the RS485 test tool)
// holds an advisory lock (flock) on a lock file named after the serial device
// around each transaction, so two processes never send on the bus at once.
#pragma once

#include <string>

namespace gw::io {

// The lock file of a serial device (board path): "/tmp/LCK..<device name>",
// the device name being the last part of its path ("/dev/ttyHSL0" gives
// "/tmp/LCK..ttyHSL0").
std::string LineLockPath(const std::string& serial_port);

// Holds the line lock of one serial device while it lives; moves, never
// copies.
class LineLock {
  public:
    LineLock() = default;
    ~LineLock() { Release(); }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;
    LineLock(LineLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LineLock& operator=(LineLock&& other) noexcept;

    // Waits until the lock of `serial_port` is this process's. When the lock
    // file cannot be opened, says so on standard output and returns a lock
    // that holds nothing: the transaction goes on unguarded rather than not
    // at all.
    static LineLock Acquire(const std::string& serial_port);

    bool Held() const { return fd_ >= 0; }
    void Release();

  private:
    int fd_ = -1;
};

}  // namespace gw::io
