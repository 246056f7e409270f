/*
 * Writes local-time stamps in two orders, the epoch time and the minute as text, and pauses the
 * calling thread, printing trace and result lines on the way. The stamp functions are thin entries
 * to WriteStamp, which chooses the order, the printed lines and the failure stamp; those returning
 * a string pass through StampText's buffer. Wall time is read through Now(), so a clock set with
 * SetWallClock reaches all of them, but not MonotonicSeconds. The pauses end in one nanosleep call
 * in SleepFor.
 */
#include "common/time_utils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/trace.h"

namespace {

// Part of the printed trace and error lines, so changing it changes the output.
constexpr const char* kModule = "GenericFunctions";
constexpr const char* kNoTime = "0000-00-00 00:00:00";

// Null stands for time(). Atomic, so that the clock can be changed while other threads take
// stamps.
std::atomic<WallClock> g_clock{nullptr};

time_t Now() {
    // Loaded once, so that the null test and the call use the same pointer even if SetWallClock
    // runs in between.
    const WallClock clock = g_clock.load();
    return clock != nullptr ? clock(nullptr) : time(nullptr);
}

// -1 is turned away before the conversion, because localtime_r would accept it as the second
// before the epoch, 1969-12-31 23:59:59 in UTC.
bool LocalAt(time_t now, struct tm* out) {
    return now != static_cast<time_t>(-1) && localtime_r(&now, out) != nullptr;
}

// Reads and converts the local time, retrying like the year-first stamp does.
// Returns false when no local time could be had after the retries.
bool LocalNowRetrying(struct tm* out, bool print) {
    // One read and up to five retries without a pause: six reads when all fail, with the printed
    // numbers running from 0 to 4.
    bool ok = LocalAt(Now(), out);
    for (int retry = 0; !ok && retry < 5; ++retry) {
        if (print) {
            std::printf("Failure: localtime returned NULL/-1 so retrying %d time\n", retry);
        }
        ok = LocalAt(Now(), out);
    }
    return ok;
}

enum class Order { kYearFirst, kDayFirst };

// Every stamp: the trace or entry lines of `lines` around it, the stamp of the
// local time in `order` (or that order's failure stamp), cut to `size`.
void WriteStamp(Order order, StampLines lines, char* buffer, size_t size) {
    if (lines == StampLines::kPrinted) {
        TraceLine(kModule, __LINE__, "GetTimeStamp", "START");
    } else if (lines == StampLines::kEnterExit) {
        std::printf("ENTERING GetTimeStamp\n");
    }
    // Without a buffer the clock is not read and no Success line appears, but the lines around the
    // stamp are still printed.
    if (buffer != nullptr && size != 0) {
        struct tm t;
        std::string text;
        if (order == Order::kYearFirst) {
            // Never format from a failed conversion: a fixed, recognisable stamp.
            text =
                LocalNowRetrying(&t, lines == StampLines::kPrinted) ? FormatYearFirst(t) : kNoTime;
        } else if (LocalAt(Now(), &t)) {
            // When this branch is not taken `text` stays empty, which is the day-first failure
            // stamp.
            text = FormatDayFirst(t);
        }
        // Cuts and terminates: with a size of 11 "2024-03-04 05:06:07" becomes "2024-03-04". The
        // Success line prints the buffer and so shows the cut text.
        std::snprintf(buffer, size, "%s", text.c_str());
        if (lines != StampLines::kQuiet) {
            std::printf("Success: Current System TimeStamp = %s\n", buffer);
        }
    }
    if (lines == StampLines::kPrinted) {
        TraceLine(kModule, __LINE__, "GetTimeStamp", "END");
    } else if (lines == StampLines::kEnterExit) {
        std::printf("EXITING GetTimeStamp\n");
    }
}

std::string StampText(Order order, StampLines lines) {
    // Room for the 19 characters of either order, so a text is not cut.
    char buffer[64] = {};
    WriteStamp(order, lines, buffer, sizeof buffer);
    return buffer;
}

void SleepFor(struct timespec slptm, const char* function) {
    if (nanosleep(&slptm, nullptr) != 0) {
        // Saved first, because later library calls may change errno.
        const int err = errno;
        std::fprintf(stderr,
                     "FILE:%s:LINE:%d:FUNCTION:%s: => Error: 'nanosleep' sleep Failed : %s : Error "
                     "Number:%d\n",
                     kModule, __LINE__, function, std::strerror(err), err);
    }
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024-03".
std::string FormatYearFirst(const struct tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string FormatDayFirst(const struct tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

void GetTimeStamp(char* buffer, size_t size) {
    WriteStamp(Order::kYearFirst, StampLines::kPrinted, buffer, size);
}

void GetTimeStampQuiet(char* buffer, size_t size) {
    WriteStamp(Order::kYearFirst, StampLines::kQuiet, buffer, size);
}

void GetTimeStampEnteringExiting(char* buffer, size_t size) {
    WriteStamp(Order::kYearFirst, StampLines::kEnterExit, buffer, size);
}

std::string NowYearFirst(StampLines lines) {
    return StampText(Order::kYearFirst, lines);
}

void GetDayFirstTimeStamp(char* buffer, size_t size) {
    WriteStamp(Order::kDayFirst, StampLines::kPrinted, buffer, size);
}

void GetDayFirstTimeStampQuiet(char* buffer, size_t size) {
    WriteStamp(Order::kDayFirst, StampLines::kQuiet, buffer, size);
}

std::string NowDayFirst(StampLines lines) {
    return StampText(Order::kDayFirst, lines);
}

// Takes effect at the next read, for all threads. The function given must accept a null argument,
// since Now() passes one.
void SetWallClock(WallClock clock) {
    g_clock.store(clock);
}

void GetEpochTimeStamp(char* buffer, size_t size) {
    TRACE_START(kModule);
    time_t now = Now();
    // Up to four reads in all. Only time() can fail here, as no conversion to local time is made.
    for (int retry = 0; now == static_cast<time_t>(-1) && retry < 3; ++retry) {
        std::printf("Failure: time() returned -1 so retrying %d time\n", retry);
        now = Now();
    }
    if (buffer != nullptr && size != 0) {
        // The cast makes the value fit %lld whatever the width of time_t.
        std::snprintf(buffer, size, "%lld", static_cast<long long>(now));
        std::printf("Success: Current System TimeStamp = %s\n", buffer);
    }
    TRACE_END(kModule);
}

void GetMinutes(char* buffer, size_t size) {
    TRACE_START(kModule);
    if (buffer != nullptr && size != 0) {
        struct tm t;
        if (LocalAt(Now(), &t)) {
            std::snprintf(buffer, size, "%02d", t.tm_min);
        } else {
            // Reached after a single failed read, without a retry; the text is the same as at a
            // full hour.
            std::snprintf(buffer, size, "00");
        }
        std::printf("Success: Current minute = %s\n", buffer);
    }
    TRACE_END(kModule);
}

// The whole-second pause of Wait and SleepInSecond, with their three lines;
// `function` names the caller in the error line.
static void SleepWholeSeconds(int32_t seconds, const char* function) {
    struct timespec slptm;
    // nanosleep refuses negative seconds, so they become 0. The last line still prints the number
    // as given: -3 shows tv_sec 0 and "Sleeping for -3 seconds".
    slptm.tv_sec = seconds < 0 ? 0 : seconds;
    slptm.tv_nsec = 0;
    std::printf("slptm.tv_sec  = %ld\n", static_cast<long>(slptm.tv_sec));
    std::printf("slptm.tv_nsec = %ld\n", static_cast<long>(slptm.tv_nsec));
    std::printf("Sleeping for %d seconds\n", seconds);
    SleepFor(slptm, function);
}

void SleepInMilliSecond(uint32_t milliseconds, bool quiet) {
    struct timespec slptm;
    slptm.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // The remainder is at most 999, giving 999,000,000: below the 1,000,000,000 that nanosleep
    // refuses, and within a 32-bit long.
    slptm.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    if (!quiet) {
        std::printf("slptm.tv_sec = %ld\n", static_cast<long>(slptm.tv_sec));
        std::printf("slptm.tv_nsec = %ld\n", static_cast<long>(slptm.tv_nsec));
        std::printf("Sleeping for %u milliseconds\n", milliseconds);
    }
    SleepFor(slptm, "SleepInMilliSecond");
}

void Wait(int32_t seconds) {
    TRACE_START(kModule);
    std::printf("Wait Function Called...\n");
    SleepWholeSeconds(seconds, "Wait");
    TRACE_END(kModule);
}

void Wait(struct timespec* /*slptm*/, int32_t seconds) {
    Wait(seconds);
}

void SleepInSecond(int32_t seconds) {
    SleepWholeSeconds(seconds, "SleepInSecond");
}

double MonotonicSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 seconds and 250,000,000 nanoseconds give 5.25. The starting point is arbitrary, so only
    // the difference of two results has a meaning.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
