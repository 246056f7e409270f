/*
 * Receives one RTU frame from a descriptor, using silence on the line as the sign that the frame
 * has ended. ReadRtuFrame waits up to wait_ms for the first bytes, then keeps reading until
 * nothing arrives for silence_us, a value that RtuFrameSilenceMicros derives from the line
 * settings. Both waits go through PollReadable. The content is not checked here.
 */
#include "io/rtu_frame_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace gw::io {

namespace {

constexpr uint32_t kMinSilenceMicros = 1750;

// poll with a time-out in microseconds; EINTR is waited through with the
// time that is left.
int PollReadable(int fd, uint64_t timeout_us) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        struct pollfd pfd = {fd, POLLIN, 0};
        struct timespec ts;
        ts.tv_sec = static_cast<time_t>(timeout_us / 1000000u);
        ts.tv_nsec = static_cast<long>((timeout_us % 1000000u) * 1000u);
        const int ready = ppoll(&pfd, 1, &ts, nullptr);
        if (ready >= 0 || errno != EINTR) {
            // A hang-up or an error counts as readable too, so that the following read reports it.
            if (ready > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                return 0;
            }
            return ready;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t spent =
            (now.tv_sec - start.tv_sec) * 1000000LL + (now.tv_nsec - start.tv_nsec) / 1000;
        if (spent >= static_cast<int64_t>(timeout_us)) {
            return 0;
        }
        // Only the remaining time is waited for, measured from now on; repeated signals therefore
        // cannot lengthen the wait.
        timeout_us -= static_cast<uint64_t>(spent);
        start = now;
    }
}

}  // namespace

uint32_t RtuFrameSilenceMicros(int32_t baud_rate, int32_t data_bits, bool parity,
                               int32_t stop_bits) {
    if (baud_rate <= 0) {
        return kMinSilenceMicros;
    }
    // One start bit, the data bits, an optional parity bit and the stop bits; unset data or stop
    // bits count as 8 and 1.
    const uint64_t bits_per_char = 1u + static_cast<uint64_t>(data_bits > 0 ? data_bits : 8) +
                                   (parity ? 1u : 0u) +
                                   static_cast<uint64_t>(stop_bits > 0 ? stop_bits : 1);
    // 3.5 characters = 7 half characters.
    const uint64_t micros =
        (7u * bits_per_char * 1000000u) / (2u * static_cast<uint64_t>(baud_rate));
    // At 9600 baud with 10 bits per character this gives 70000000 / 19200 = 3645 microseconds. At
    // 115200 baud the result would be 303, so the minimum of 1750 applies.
    return micros < kMinSilenceMicros ? kMinSilenceMicros : static_cast<uint32_t>(micros);
}

int ReadRtuFrame(int fd, uint8_t* buffer, size_t capacity, int wait_ms, uint32_t silence_us,
                 bool* overlong) {
    if (overlong != nullptr) {
        *overlong = false;
    }
    // A negative wait is taken as zero: only what is already there starts a frame.
    const int first = PollReadable(fd, static_cast<uint64_t>(wait_ms < 0 ? 0 : wait_ms) * 1000u);
    if (first <= 0) {
        // Returns 0 when nothing came in time and -1 when the wait failed.
        return first;
    }
    size_t stored = 0;
    uint8_t spill[64];
    for (;;) {
        // Once the buffer is full, further bytes go to spill and are dropped. Reading on until the
        // silence keeps the tail of a long frame from being taken for the start of the next one.
        uint8_t* target = stored < capacity ? buffer + stored : spill;
        const size_t room = stored < capacity ? capacity - stored : sizeof spill;
        const ssize_t n = ::read(fd, target, room);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                // fall through to the silence wait
            } else {
                return -1;
            }
        } else if (n == 0) {
            break;  // the other end is gone: what came is the frame
        } else if (stored < capacity) {
            // A frame that fills the buffer exactly is not overlong; only a later byte that lands
            // in spill sets the flag.
            stored += static_cast<size_t>(n);
        } else if (overlong != nullptr) {
            *overlong = true;
        }
        // The silence is timed afresh after each read, so a frame may arrive in any number of
        // pieces.
        const int more = PollReadable(fd, silence_us);
        if (more < 0) {
            return -1;
        }
        if (more == 0) {
            break;  // 3.5 characters of silence: the frame is complete
        }
    }
    return static_cast<int>(stored);
}

}  // namespace gw::io
