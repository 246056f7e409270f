// Time stamps in local time and pauses.
// Local time is always converted with localtime_r (safe for concurrent callers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Two stamp orders are in use, each with its own name:
// - year first, "%04d-%02d-%02d %02d:%02d:%02d" ("2024-03-04 05:06:07"): the
//   collector, the pollers, the command processor, the analog service and
//   the log files' default;
// - day first, "%02d/%02d/%04d %02d:%02d:%02d" ("04/03/2024 05:06:07"): the
//   digital, temperature and rule services and the forwarders.
// Each comes quiet (log lines, hot paths) or printing one of the daemons'
// stamp lines, as a buffer writer (cut to `size`, always terminated) or as a
// text.

// What a stamp prints besides writing the stamp.
enum class StampLines {
    kQuiet,      // nothing
    kPrinted,    // trace line START, "Success: Current System TimeStamp = %s\n",
                 // trace line END (the trace lines name GetTimeStamp)
    kEnterExit,  // "ENTERING GetTimeStamp\n", the Success line, "EXITING GetTimeStamp\n"
    kSuccess     // the Success line alone (the pollers' read stamps)
};

// Year first. While time() gives -1 or the conversion fails it retries up to
// 5 times (printing "Failure: localtime returned NULL/-1 so retrying %d
// time\n" in the kPrinted form); when the time still cannot be had the stamp
// is "0000-00-00 00:00:00".
void GetTimeStamp(char* buffer, size_t size);                 // kPrinted
void GetTimeStampQuiet(char* buffer, size_t size);            // kQuiet
void GetTimeStampEnteringExiting(char* buffer, size_t size);  // kEnterExit
std::string NowYearFirst(StampLines lines = StampLines::kQuiet);

// Day first. No retry: when the local time cannot be had the stamp is empty.
void GetDayFirstTimeStamp(char* buffer, size_t size);       // kPrinted
void GetDayFirstTimeStampQuiet(char* buffer, size_t size);  // kQuiet
std::string NowDayFirst(StampLines lines = StampLines::kQuiet);

// The stamps of a given local time.
std::string FormatYearFirst(const struct tm& local);
std::string FormatDayFirst(const struct tm& local);

// The wall clock the stamps, GetEpochTimeStamp and GetMinutes read (time()
// unless set; nullptr restores it), so that a test can hold the time still
// or make it fail.
using WallClock = time_t (*)(time_t*);
void SetWallClock(WallClock clock);

// Writes the seconds since the epoch in decimal (time_t is 64 bits on every
// build, the board's included); retries time() up to 3 times
// ("Failure: time() returned -1 so retrying %d time\n"); "-1" when it keeps
// failing. Prints "Success: Current System TimeStamp = %s\n". Trace lines.
void GetEpochTimeStamp(char* buffer, size_t size);

// Writes the local minute as "%02d" (00-59), prints "Success: Current minute =
// %s\n". Trace lines.
void GetMinutes(char* buffer, size_t size);

// One nanosleep of `milliseconds` (seconds := ms / 1000, nanoseconds :=
// (ms % 1000) x 1,000,000). Unless `quiet`, prints "slptm.tv_sec = %ld\n",
// "slptm.tv_nsec = %ld\n" and "Sleeping for %d milliseconds\n". An interrupted
// or failed sleep prints the 'nanosleep' error line on standard error and
// returns early (the rest is not slept).
void SleepInMilliSecond(uint32_t milliseconds, bool quiet = false);

// One nanosleep of whole seconds: prints "Wait Function Called...",
// "slptm.tv_sec  = %ld\n", "slptm.tv_nsec = %ld\n", "Sleeping for %d seconds\n".
// Failure as SleepInMilliSecond. Trace lines START/END.
void Wait(int32_t seconds);

// The form that takes a time record, which it ignores (it may be nullptr);
// otherwise as Wait(seconds).
void Wait(struct timespec* slptm, int32_t seconds);

// One nanosleep of whole seconds, printing "slptm.tv_sec  = %ld\n",
// "slptm.tv_nsec = %ld\n" and "Sleeping for %d seconds\n" (no "Wait Function
// Called..." line, no trace lines).
void SleepInSecond(int32_t seconds);

// Seconds on CLOCK_MONOTONIC, for intervals.
double MonotonicSeconds();
