#include "common/time_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace {

class TimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    localtime_r(&before, out);
    return before == after;
}

TEST_F(TimeTest, TimeStampIsTheLocalTimeYearFirst) {
    for (const char* zone : {"UTC", "JST-9"}) {
        setenv("TZ", zone, 1);
        tzset();
        char stamp[64];
        struct tm t;
        testing::internal::CaptureStdout();
        bool stable = false;
        for (int i = 0; i < 3 && !stable; ++i) {
            stable = StableAround([&] { GetTimeStamp(stamp, sizeof stamp); }, &t);
        }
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
    SleepInMilliSecond(1250);
    auto slept = std::chrono::steady_clock::now() - start;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(slept, std::chrono::milliseconds(1250));
    EXPECT_LT(slept, std::chrono::milliseconds(3000));
    EXPECT_EQ(out, "slptm.tv_sec = 1\nslptm.tv_nsec = 250000000\nSleeping for 1250 milliseconds\n");

    testing::internal::CaptureStdout();
    SleepInMilliSecond(0, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    SleepInSecond(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "slptm.tv_sec  = 0\nslptm.tv_nsec = 0\nSleeping for 0 seconds\n");
}

}  // namespace
