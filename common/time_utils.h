// Time stamps in local time and pauses.
// Local time is always converted with localtime_r (safe for concurrent callers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Writes the local time as "%04d-%02d-%02d %02d:%02d:%02d" (19 characters) into
// `buffer` (cut to `size`, always terminated), then prints "Success: Current
// System TimeStamp = %s\n". While time() gives -1 or the conversion fails it
// retries up to 5 times, printing "Failure: localtime returned NULL/-1 so
// retrying %d time\n"; when the time still cannot be had it writes
// "0000-00-00 00:00:00". Trace lines START/END.
void GetTimeStamp(char* buffer, size_t size);

// The same without any printed line (for the log writers and hot paths).
void GetTimeStampQuiet(char* buffer, size_t size);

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
