/*
 * Opens a serial device and exchanges raw bytes with it through termios, with one descriptor and
 * one silence limit as the state that the methods share. Open must come first, then Init, which
 * applies the line parameters and sets the limit that Read waits by; Write and Read then carry a
 * request and its answer. ApplySerialSettings works on a termios structure alone, so the same
 * checks and flags can be used without a port. Failures come back as -1.
 */
#include "io/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/root_path.h"

namespace gw::io {

namespace {

// termios takes its own B constants rather than plain numbers, so each rate is mapped by hand. A
// rate outside the table returns false and leaves the output as it was.
bool SpeedOf(int32_t baud, speed_t* speed) {
    switch (baud) {
        case 50:
            *speed = B50;
            return true;
        case 75:
            *speed = B75;
            return true;
        case 110:
            *speed = B110;
            return true;
        case 134:
            *speed = B134;
            return true;
        case 150:
            *speed = B150;
            return true;
        case 200:
            *speed = B200;
            return true;
        case 300:
            *speed = B300;
            return true;
        case 600:
            *speed = B600;
            return true;
        case 1200:
            *speed = B1200;
            return true;
        case 1800:
            *speed = B1800;
            return true;
        case 2400:
            *speed = B2400;
            return true;
        case 4800:
            *speed = B4800;
            return true;
        case 9600:
            *speed = B9600;
            return true;
        case 19200:
            *speed = B19200;
            return true;
        case 38400:
            *speed = B38400;
            return true;
        case 115200:
            *speed = B115200;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Closes directly instead of through Close, so destruction prints no trace lines and ignores a
// close error.
SerialLine::~SerialLine() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int SerialLine::Open(const std::string& device) {
    if (fd_ >= 0) {
        ::close(fd_);  // one port at a time: never leak the previous one
        // If the open below fails, no stale number stays behind for the destructor or a later call
        // to close again.
        fd_ = -1;
    }
    name_ = device;
    std::printf("Port is devicename = %s\n", device.c_str());
    const int fd = ::open(RootPath(device).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::puts("Port open failed Exiting RS232 open port ");
        std::perror("open");
        return -1;
    }
    // Ignore the modem lines before blocking I/O: without CLOCAL a missing
    // carrier would hold every later read.
    struct termios tio;
    // A device without terminal attributes skips this step and still opens; Init is what refuses
    // it later.
    if (tcgetattr(fd, &tio) == 0) {
        tio.c_cflag |= CLOCAL;
        tcsetattr(fd, TCSANOW, &tio);
    }
    // Only O_NONBLOCK is removed, so the other status flags stay as they were opened.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    fd_ = fd;
    if (trace_) {
        std::printf("Opened the file descriptor %d\n", fd_);
    }
    return 0;
}

int SerialLine::Close() {
    if (trace_) {
        std::printf("Before closing the file descriptor %d\n", fd_);
    }
    if (fd_ < 0) {
        return -1;
    }
    const int fd = fd_;
    fd_ = -1;  // closed either way: a failed close leaves no usable descriptor
    if (::close(fd) != 0) {
        std::puts("RS232 close port error Exiting RS232 close port ");
        std::perror("close");
        return -1;
    }
    if (trace_) {
        std::printf("Closed the file descriptor %d\n", fd);
    }
    return 0;
}

// Every value is checked before the first change to the structure, which is how a refusal leaves
// it untouched.
int ApplySerialSettings(struct termios& tio, const SerialSettings& s) {
    speed_t speed = B0;
    if (!SpeedOf(s.baud_rate, &speed)) {
        return -1;
    }
    tcflag_t size = 0;
    switch (s.data_bits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return -1;
    }
    if (s.stop_bits != 1 && s.stop_bits != 2) {
        return -1;
    }
    if (s.parity < 0 || s.parity > 2 || s.flow_control < 0 || s.flow_control > 2) {
        return -1;
    }
    // Raw first: no echo, no translation, no canonical input, 8-bit clean.
    cfmakeraw(&tio);
    // cfmakeraw clears ECHO but not these two echo flags.
    tio.c_lflag &= ~(ECHOE | ECHOK);
    tio.c_cflag &= ~CSIZE;
    tio.c_cflag |= size;
    if (s.stop_bits == 2) {
        tio.c_cflag |= CSTOPB;
    } else {
        tio.c_cflag &= ~CSTOPB;
    }
    // Both bits are cleared first because the structure may still hold an earlier setup: even
    // parity after odd would otherwise keep PARODD and stay odd.
    tio.c_cflag &= ~(PARENB | PARODD);
    if (s.parity == 1) {
        tio.c_cflag |= PARENB | PARODD;
    } else if (s.parity == 2) {
        tio.c_cflag |= PARENB;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~CRTSCTS;
    if (s.flow_control == 1) {
        tio.c_cflag |= CRTSCTS;
    } else if (s.flow_control == 2) {
        tio.c_iflag |= IXON | IXOFF | IXANY;
    }
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    // VTIME counts tenths of a second in one byte: 200 ms gives 2, 150 ms gives 1, and 30000 ms
    // gives 300, which is capped at 255.
    const uint32_t tenths = s.delay_ms / 100;
    tio.c_cc[VTIME] = static_cast<cc_t>(tenths > 255 ? 255 : tenths);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return 0;
}

int SerialLine::Init(const SerialSettings& s) {
    if (fd_ < 0) {
        return -1;
    }
    struct termios tio;
    if (tcgetattr(fd_, &tio) != 0) {
        return -1;
    }
    if (ApplySerialSettings(tio, s) != 0) {
        return -1;
    }
    // Input received under the old settings is dropped, so the next Read does not take it for an
    // answer.
    tcflush(fd_, TCIFLUSH);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        return -1;
    }
    // Stored last, so a refused Init keeps the time-out that was in force.
    delay_ms_ = s.delay_ms;
    return 0;
}

long SerialLine::Write(const uint8_t* bytes, size_t count) {
    if (trace_) {
        std::printf("Writing into the file descriptor = %d\n", fd_);
    }
    if (fd_ < 0) {
        std::puts("RS485Port_Write_Data error Exiting RS232 write data ");
        return -1;
    }
    // The count may be smaller than asked for; the rest is not retried here, so the caller has to
    // compare.
    return static_cast<long>(::write(fd_, bytes, count));
}

int SerialLine::Read(uint8_t* buffer, size_t expected) {
    if (fd_ < 0) {
        return -1;
    }
    size_t total = 0;
    // An answer may arrive in pieces (a slow line, a long answer): keep
    // reading until it is complete or the line has been silent for the delay.
    while (total < expected) {
        struct pollfd pfd = {fd_, POLLIN, 0};
        // The wait starts anew for each piece, so the delay bounds the gap and not the whole
        // answer. With 9 bytes expected and a 200 ms delay, 3 bytes followed by 6 more after 50 ms
        // bring the total to 3, then 9.
        const int ready = ::poll(&pfd, 1, static_cast<int>(delay_ms_));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t n = ::read(fd_, buffer + total, expected - total);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            // Saved first because the printing below may change errno.
            const int err = errno;
            std::puts("RS232Port_Read_Data error Exiting RS232 read data ");
            std::printf("File descriptor %d read error : %s\n", fd_, std::strerror(err));
            return -1;
        }
        // Ready but without data, as after a hang-up: another round could spin without end.
        if (n == 0) {
            break;
        }
        total += static_cast<size_t>(n);
    }
    std::printf("Expected bytes = %zu and total bytes read = %zu\n", expected, total);
    std::printf("File_descriptor is %d Data read from RS232 port = %zu\n", fd_, total);
    // Late bytes of this answer must not open the next one. Output still waiting to be sent is
    // dropped as well.
    tcflush(fd_, TCIOFLUSH);
    return static_cast<int>(total);
}

void SleepInMicroSecond(uint32_t microseconds) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    // The remainder keeps the nanoseconds below one second, as nanosleep requires: 1500000 us
    // becomes 1 s and 500000000 ns.
    ts.tv_nsec = static_cast<long>((microseconds % 1000000u) * 1000u);
    nanosleep(&ts, nullptr);
}

}  // namespace gw::io
