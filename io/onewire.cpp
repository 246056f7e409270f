/*
 * Reads a sensor's temperature text from its file without letting a silent sensor block the caller
 * for ever. ReadFirstLine opens the file non-blocking, gathers data until a line end, end of file
 * or enough characters, and enforces one deadline over the whole wait. On failure it leaves the
 * reason in errno, which PrintSensorTemperature turns into its error line.
 */
#include "io/onewire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "common/root_path.h"

namespace gw::io {

namespace {

// Closes the descriptor on every path out of ReadFirstLine.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            // close may change errno, and the caller still needs the value that explains the
            // failed read.
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string TemperatureSensorPath(const std::string& sensor_id) {
    return std::string(kOneWireDir) + sensor_id + "/temperature";
}

bool ValidSensorId(const std::string& sensor_id) {
    return !sensor_id.empty() && sensor_id.find('/') == std::string::npos && sensor_id != "." &&
           sensor_id != "..";
}

OneWireRead ReadFirstLine(const std::string& board_path, size_t max_chars, int timeout_ms,
                          std::string* line) {
    line->clear();
    // Non-blocking, so that neither the open nor a read can hang on a
    // sensor that does not answer.
    Descriptor fd(::open(RootPath(board_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return OneWireRead::kOpenFailed;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return OneWireRead::kReadFailed;
    }
    // Regular files never keep a reader waiting, so they skip the poll and the deadline.
    const bool regular = S_ISREG(st.st_mode);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string text;
    char buffer[256];
    for (;;) {
        if (!regular) {
            // The time left is worked out anew on each pass, so neither signals nor data arriving
            // in small pieces can stretch the total wait beyond timeout_ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                errno = ETIMEDOUT;
                return OneWireRead::kReadFailed;
            }
            struct pollfd p = {fd.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return OneWireRead::kReadFailed;
            }
            if (ready == 0) {
                // poll does not set errno when it times out, so it is set here for the caller's
                // message.
                errno = ETIMEDOUT;
                return OneWireRead::kReadFailed;
            }
        }
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // Nothing was read; the loop goes back to waiting for data, still under the same deadline.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            return OneWireRead::kReadFailed;
        }
        // End of file also ends the line, so a last line without a line end is accepted.
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        if (text.find('\n') != std::string::npos) {
            break;
        }
        // The margin leaves room for a trailing carriage return: with max_chars = 5 reading stops
        // at 7 characters or more, and dropping one still leaves the 5 to keep.
        if (text.size() > max_chars + 1) {
            break;  // enough for the kept part; the rest of the line is not needed
        }
    }
    // Without a line end find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    *line = text.substr(0, max_chars);
    return OneWireRead::kOk;
}

bool PrintSensorTemperature(const std::string& sensor_id) {
    // The tools read what the sensor shows, unchecked.
    constexpr size_t kTextChars = 999;
    constexpr int kToolTimeoutMs = 5000;
    std::string path = TemperatureSensorPath(sensor_id);
    // The directory and the file name take 12 characters each, so ids of up to 75 characters fit
    // the limit of 99.
    if (path.size() <= kOneWirePathChars) {
        std::printf("%s\n", path.c_str());
    } else {
        path.resize(kOneWirePathChars);
    }
    std::string text;
    const OneWireRead result = ReadFirstLine(path, kTextChars, kToolTimeoutMs, &text);
    if (result != OneWireRead::kOk) {
        // errno is saved first because fflush may change it. The flush puts the path line out
        // ahead of the error text when both streams share one output.
        const int err = errno;
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", result == OneWireRead::kOpenFailed ? "fopen()" : "read()",
                     std::strerror(err));
        return false;
    }
    std::printf("Temperature of %s = %s Degree Celsius \n", sensor_id.c_str(), text.c_str());
    return true;
}

}  // namespace gw::io
