/*
 * Checks the time stamps, the epoch and minute texts and the sleeps, comparing both the text
 * written and the lines captured from standard output. Tests on the real clock take a reading
 * before and after the call, while the others install HeldClock or FailingClock through
 * SetWallClock. That clock is shared by the whole process, so those tests put time() back at their
 * end. The fixture sets the zone to UTC first, which gives the held time one known text.
 */
#include "common/time_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "tests/core/files.h"

namespace {

class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The zone belongs to the whole process and one test leaves JST-9 behind, so it is set
        // again before each test. tzset makes the C library take up the new value, which
        // localtime_r need not do by itself.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Local time in the test's zone, taken twice around `fn` so that a second
// boundary in between is detected. Returns false when it was crossed.
template <typename Fn>
bool StableAround(Fn fn, struct tm* out) {
    time_t before = time(nullptr);
    fn();
    time_t after = time(nullptr);
    // `out` is filled from the first reading even when the second was crossed, so it matches the
    // stamp for certain only when the result is true.
    localtime_r(&before, out);
    return before == after;
}

TEST_F(TimeTest, TimeStampIsTheLocalTimeYearFirst) {
    // JST-9 is nine hours ahead of UTC (the POSIX sign is reversed), so a stamp made from UTC
    // instead of local time would fail in the second round.
    for (const char* zone : {"UTC", "JST-9"}) {
        setenv("TZ", zone, 1);
        tzset();
        char stamp[64];
        struct tm t;
        testing::internal::CaptureStdout();
        bool stable = false;
        // A call takes far less than a second, so three tries are enough to get one without a
        // boundary. `stamp` and `t` both keep the last try.
        for (int i = 0; i < 3 && !stable; ++i) {
            stable = StableAround([&] { GetTimeStamp(stamp, sizeof stamp); }, &t);
        }
        // The capture ends before the ASSERT, which could otherwise leave the test with standard
        // output still captured. It holds the lines of every try, hence the search below instead
        // of an equality.
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(stable);
        char expected[64];
        snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                 t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        EXPECT_STREQ(stamp, expected) << zone;
        EXPECT_NE(out.find(std::string("Success: Current System TimeStamp = ") + expected),
                  std::string::npos);
    }
}

TEST_F(TimeTest, StampsAreCutToTheBuffer) {
    // Ten characters and the terminator: "2024-03-04 05:06:07" is cut to "2024-03-04".
    char small[11];
    GetTimeStampQuiet(small, sizeof small);
    EXPECT_TRUE(std::regex_match(small, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << small;
    char minute[3];
    testing::internal::CaptureStdout();
    GetMinutes(minute, sizeof minute);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(minute, std::regex(R"([0-5]\d)"))) << minute;
}

TEST_F(TimeTest, EpochStampIsSecondsSinceTheEpoch) {
    char text[32];
    testing::internal::CaptureStdout();
    // The two readings bracket the call, so a second that passes meanwhile does not fail the test.
    const time_t before = time(nullptr);
    GetEpochTimeStamp(text, sizeof text);
    const time_t after = time(nullptr);
    testing::internal::GetCapturedStdout();
    const long value = std::strtol(text, nullptr, 10);
    EXPECT_GE(value, static_cast<long>(before));
    EXPECT_LE(value, static_cast<long>(after));
}

TEST_F(TimeTest, SleepsSplitMillisecondsAndQuietFormPrintsNothing) {
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    // 1250 ms splits into 1 second and 250 x 1,000,000 = 250000000 nanoseconds.
    SleepInMilliSecond(1250);
    auto slept = std::chrono::steady_clock::now() - start;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(slept, std::chrono::milliseconds(1250));
    // A wide upper limit, so that a busy machine does not fail the test.
    EXPECT_LT(slept, std::chrono::milliseconds(3000));
    EXPECT_EQ(out, "slptm.tv_sec = 1\nslptm.tv_nsec = 250000000\nSleeping for 1250 milliseconds\n");

    testing::internal::CaptureStdout();
    SleepInMilliSecond(0, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    SleepInSecond(0);
    // These lines have two spaces after tv_sec, unlike those of SleepInMilliSecond.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "slptm.tv_sec  = 0\nslptm.tv_nsec = 0\nSleeping for 0 seconds\n");
}

// A wall clock held at 2024-03-04 05:06:07 UTC, and one that always fails.
time_t HeldClock(time_t* out) {
    const time_t t = 1709528767;
    // As with time(), the argument may be null; the stamp code passes null and uses the returned
    // value.
    if (out != nullptr)
        *out = t;
    return t;
}
// -1 is the value with which time() reports failure.
time_t FailingClock(time_t* out) {
    if (out != nullptr)
        *out = static_cast<time_t>(-1);
    return static_cast<time_t>(-1);
}

// The stamp and the printed lines of one stamp writer.
struct Written {
    std::string stamp;
    std::string printed;
};
Written RunStamp(const std::function<std::string()>& stamp) {
    testing::internal::CaptureStdout();
    Written w;
    w.stamp = stamp();
    w.printed = testing::internal::GetCapturedStdout();
    return w;
}
// The writer is a template argument, so Buffered<GetTimeStamp> takes no parameters and fits the
// std::function of the case tables.
template <void (*Writer)(char*, size_t)>
std::string Buffered() {
    // The filler tells a writer that leaves the buffer alone from one that writes an empty stamp,
    // as the day-first writers do on failure.
    char buffer[64] = "unchanged";
    Writer(buffer, sizeof buffer);
    return buffer;
}

// Printed lines without the trace lines' source line numbers.
std::string WithoutLineNumbers(const std::string& text) {
    // ":LINE:12:" becomes ":LINE:n:", so the expected text holds when lines move in the source.
    return std::regex_replace(text, std::regex(":LINE:\\d+:"), ":LINE:n:");
}

TEST_F(TimeTest, EachStampWritesItsOrderAndPrintsItsLines) {
    SetWallClock(HeldClock);
    // The trace lines name GetTimeStamp for both orders, so the day-first cases use them too.
    const std::string trace_start = "FILE:GenericFunctions:LINE:n:FUNCTION:GetTimeStamp:START\n";
    const std::string trace_end = "FILE:GenericFunctions:LINE:n:FUNCTION:GetTimeStamp:END\n";
    const std::string year_first = "2024-03-04 05:06:07";
    const std::string day_first = "04/03/2024 05:06:07";
    const std::string success_year = "Success: Current System TimeStamp = " + year_first + "\n";
    const std::string success_day = "Success: Current System TimeStamp = " + day_first + "\n";
    const struct {
        const char* name;
        std::function<std::string()> stamp;
        std::string expected;
        std::string printed;
    } cases[] = {
        {"year first, printed", Buffered<GetTimeStamp>, year_first,
         trace_start + success_year + trace_end},
        {"year first, quiet", Buffered<GetTimeStampQuiet>, year_first, ""},
        {"year first, entering and exiting", Buffered<GetTimeStampEnteringExiting>, year_first,
         "ENTERING GetTimeStamp\n" + success_year + "EXITING GetTimeStamp\n"},
        {"year first text", [] { return NowYearFirst(); }, year_first, ""},
        {"year first text, printed", [] { return NowYearFirst(StampLines::kPrinted); }, year_first,
         trace_start + success_year + trace_end},
        {"year first text, the success line alone",
         [] { return NowYearFirst(StampLines::kSuccess); }, year_first, success_year},
        {"day first, printed", Buffered<GetDayFirstTimeStamp>, day_first,
         trace_start + success_day + trace_end},
        {"day first, quiet", Buffered<GetDayFirstTimeStampQuiet>, day_first, ""},
        {"day first text", [] { return NowDayFirst(); }, day_first, ""},
        {"day first text, printed", [] { return NowDayFirst(StampLines::kPrinted); }, day_first,
         trace_start + success_day + trace_end},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = RunStamp(c.stamp);
        EXPECT_EQ(w.stamp, c.expected);
        EXPECT_EQ(WithoutLineNumbers(w.printed), c.printed);
    }
    // The checks in the loop are EXPECTs, which go on after a failure, so this line is still
    // reached and later tests read the real time.
    SetWallClock(nullptr);
}

TEST_F(TimeTest, WithoutALocalTimeEachOrderWritesItsFailureStamp) {
    SetWallClock(FailingClock);
    std::string retries;
    // The first read prints nothing; the five retries after it are numbered 0 to 4.
    for (int i = 0; i < 5; ++i) {
        retries +=
            "Failure: localtime returned NULL/-1 so retrying " + std::to_string(i) + " time\n";
    }
    // Only the year-first order retries, and only its kPrinted form reports that; kEnterExit
    // retries without retry lines. The day-first order gives up at once with an empty stamp.
    const struct {
        const char* name;
        std::function<std::string()> stamp;
        std::string expected;
        int retry_lines;
    } cases[] = {
        {"year first, printed", Buffered<GetTimeStamp>, "0000-00-00 00:00:00", 5},
        {"year first, quiet", Buffered<GetTimeStampQuiet>, "0000-00-00 00:00:00", 0},
        {"year first text", [] { return NowYearFirst(StampLines::kEnterExit); },
         "0000-00-00 00:00:00", 0},
        {"day first, printed", Buffered<GetDayFirstTimeStamp>, "", 0},
        {"day first text", [] { return NowDayFirst(); }, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = RunStamp(c.stamp);
        EXPECT_EQ(w.stamp, c.expected);
        EXPECT_EQ(gwtest::CountOccurrences(w.printed, "so retrying"), c.retry_lines);
        // Finding the five lines as one block also checks their numbering, their order and that
        // nothing comes between them.
        if (c.retry_lines == 5) {
            EXPECT_NE(w.printed.find(retries), std::string::npos) << w.printed;
        }
    }
    SetWallClock(nullptr);
}

TEST_F(TimeTest, FormatsGiveBothOrdersOfOneLocalTime) {
    // The fields not set below stay zero. The values all differ, so two swapped fields would show
    // in the text.
    struct tm t = {};
    t.tm_year = 99;  // 1999
    t.tm_mon = 11;   // December
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    EXPECT_EQ(FormatYearFirst(t), "1999-12-31 23:59:58");
    EXPECT_EQ(FormatDayFirst(t), "31/12/1999 23:59:58");
}

}  // namespace
