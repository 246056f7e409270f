#include "common/time_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/trace.h"

namespace {

constexpr const char* kModule = "GenericFunctions";
constexpr const char* kNoTime = "0000-00-00 00:00:00";

// Reads and converts the local time, retrying like the stamp writers do.
// Returns false when no local time could be had after the retries.
bool LocalNow(struct tm* out, bool quiet) {
    time_t now = time(nullptr);
    bool ok = now != static_cast<time_t>(-1) && localtime_r(&now, out) != nullptr;
    for (int retry = 0; !ok && retry < 5; ++retry) {
        if (!quiet) {
            std::printf("Failure: localtime returned NULL/-1 so retrying %d time\n", retry);
        }
        now = time(nullptr);
        ok = now != static_cast<time_t>(-1) && localtime_r(&now, out) != nullptr;
    }
    return ok;
}

void FormatStamp(const struct tm& t, char* buffer, size_t size) {
    std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void WriteStamp(char* buffer, size_t size, bool quiet) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    struct tm t;
    if (LocalNow(&t, quiet)) {
        FormatStamp(t, buffer, size);
    } else {
        // Never format from a failed conversion: a fixed, recognisable stamp.
        std::snprintf(buffer, size, "%s", kNoTime);
    }
}

void SleepFor(struct timespec slptm, const char* function) {
    if (nanosleep(&slptm, nullptr) != 0) {
        const int err = errno;
        std::fprintf(stderr,
                     "FILE:%s:LINE:%d:FUNCTION:%s: => Error: 'nanosleep' sleep Failed : %s : Error "
                     "Number:%d\n",
                     kModule, __LINE__, function, std::strerror(err), err);
    }
}

}  // namespace

void GetTimeStamp(char* buffer, size_t size) {
    TRACE_START(kModule);
    WriteStamp(buffer, size, false);
    if (buffer != nullptr && size != 0) {
        std::printf("Success: Current System TimeStamp = %s\n", buffer);
    }
    TRACE_END(kModule);
}

void GetTimeStampQuiet(char* buffer, size_t size) {
    WriteStamp(buffer, size, true);
}

void GetEpochTimeStamp(char* buffer, size_t size) {
    TRACE_START(kModule);
    time_t now = time(nullptr);
    for (int retry = 0; now == static_cast<time_t>(-1) && retry < 3; ++retry) {
        std::printf("Failure: time() returned -1 so retrying %d time\n", retry);
        now = time(nullptr);
    }
    if (buffer != nullptr && size != 0) {
        std::snprintf(buffer, size, "%lld", static_cast<long long>(now));
        std::printf("Success: Current System TimeStamp = %s\n", buffer);
    }
    TRACE_END(kModule);
}

void GetMinutes(char* buffer, size_t size) {
    TRACE_START(kModule);
    if (buffer != nullptr && size != 0) {
        time_t now = time(nullptr);
        struct tm t;
        if (now != static_cast<time_t>(-1) && localtime_r(&now, &t) != nullptr) {
            std::snprintf(buffer, size, "%02d", t.tm_min);
        } else {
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
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
