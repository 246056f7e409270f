// The threshold alarm of one input: latching, hysteresis, values exactly on a
// threshold, and the day and time validity that holds publishing back.
#include <gtest/gtest.h>

#include "ai_service/ai_alarms.h"
#include "ai_service/ai_config.h"

namespace {

using gw::ai::AInputConfig;
using gw::ai::AlarmPublish;
using gw::ai::AlarmState;

AInputConfig Input(double lower, float lower_hyst, double upper, float upper_hyst) {
    AInputConfig in;
    in.ui8_InputEnable = 1;
    in.i32_AlarmActiveState = 1;
    in.f32_InputLowerAlarmThreshold = lower;
    in.f32_InputLowerAlarmHysteresis = lower_hyst;
    in.f32_InputLowerAddedValue = lower + lower_hyst;
    in.f32_InputUpperAlarmThreshold = upper;
    in.f32_InputUpperAlarmHysteresis = upper_hyst;
    in.f32_InputUpperSubValue = upper - upper_hyst;
    return in;
}

// One pass: clearing, then the threshold test.
void Pass(const AInputConfig& in, float value, AlarmState& s) {
    gw::ai::ClearAlarm(in, value, s);
    gw::ai::FindAlarm(in, value, s);
}

struct tm At(int year, int month, int day, int hour, int minute) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

TEST(AnalogAlarm, LatchesOutsideTheBandAndReleasesPastTheHysteresis) {
    const AInputConfig in = Input(4, 0.5f, 20, 1);
    const struct {
        float value;
        uint8_t set, reset, lower, upper;
    } steps[] = {
        {10.0f, 0, 0, 0, 0},
        {3.9f, 1, 0, 1, 0},
        {4.2f, 1, 0, 1, 0},
        {4.5f, 0, 1, 0, 0},
        {19.5f, 0, 1, 0, 0},
        {20.1f, 1, 0, 0, 1},
        {19.2f, 1, 0, 0, 1},
        {19.0f, 0, 1, 0, 0},
        // Exactly on a threshold: latched with a direction, and released by it.
        {4.0f, 1, 0, 1, 0},
        {4.5f, 0, 1, 0, 0},
        {20.0f, 1, 0, 0, 1},
        {19.0f, 0, 1, 0, 0},
    };
    AlarmState s;
    for (const auto& step : steps) {
        Pass(in, step.value, s);
        EXPECT_EQ(s.gui8_SetFlag, step.set) << step.value;
        EXPECT_EQ(s.gui8_ResetFlag, step.reset) << step.value;
        EXPECT_EQ(s.gui8_LowerAlarmFlag, step.lower) << step.value;
        EXPECT_EQ(s.gui8_UpperAlarmFlag, step.upper) << step.value;
    }
}

TEST(AnalogAlarm, NoHysteresisOnAThresholdStaysLatched) {
    AInputConfig in = Input(4, 0, 20, 0);
    AlarmState s;
    Pass(in, 4.0f, s);
    ASSERT_EQ(gw::ai::TakeAlarmToPublish(in, s), AlarmPublish::kSet);
    for (int pass = 0; pass < 3; ++pass) {
        Pass(in, 4.0f, s);
        EXPECT_EQ(s.gui8_SetFlag, 1);
        EXPECT_EQ(s.gui8_SetPublish, 1);  // never published again
    }
    Pass(in, 4.01f, s);
    EXPECT_EQ(s.gui8_ResetFlag, 1);
}

TEST(AnalogAlarm, FailuresAndDisabledAlarmsAreNotTested) {
    AInputConfig in = Input(4, 0.5f, 20, 1);
    AlarmState s;
    Pass(in, gw::ai::kFailedValue, s);  // 99.99 is above 20, but a failure
    EXPECT_EQ(s.gui8_SetFlag, 0);
    in.i32_AlarmActiveState = 0;
    Pass(in, 30.0f, s);
    EXPECT_EQ(s.gui8_SetFlag, 0);
    // A failed reading releases a latched lower alarm (99.99 marks it).
    in.i32_AlarmActiveState = 1;
    Pass(in, 1.0f, s);
    Pass(in, gw::ai::kFailedValue, s);
    EXPECT_EQ(s.gui8_ResetFlag, 1);
}

TEST(AnalogAlarm, SetAndResetArePublishedOnceEachInsideTheirWindow) {
    AInputConfig in = Input(4, 0.5f, 20, 1);
    in.ui8_TimeDependency = 1;
    in.HolidayCheckStartTime = gw::ai::ParseTimeOfDay("08:00:00");
    in.HolidayCheckEndTime = gw::ai::ParseTimeOfDay("17:00:00");
    AlarmState s;
    Pass(in, 30.0f, s);
    // 18:00, outside the window: latched, not published.
    gw::ai::EvaluateAlarmValidity(in, 1, At(2024, 3, 4, 18, 0));
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(in, s), AlarmPublish::kNone);
    // Next morning inside the window: published once.
    gw::ai::EvaluateAlarmValidity(in, 1, At(2024, 3, 5, 9, 0));
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(in, s), AlarmPublish::kSet);
    gw::ai::EvaluateAlarmValidity(in, 1, At(2024, 3, 5, 9, 1));
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(in, s), AlarmPublish::kNone);
    Pass(in, 10.0f, s);
    gw::ai::EvaluateAlarmValidity(in, 1, At(2024, 3, 5, 9, 2));
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(in, s), AlarmPublish::kReset);
    EXPECT_EQ(s.gui8_ResetFlag, 0);

    // Day dependency 6: Sunday's alarms are ignored; Monday's are published.
    AInputConfig day = Input(4, 0.5f, 20, 1);
    day.ui8_DayDependency = 1;
    day.ui8_DayDependencyValue = 6;
    AlarmState d;
    Pass(day, 30.0f, d);
    gw::ai::EvaluateAlarmValidity(day, 1, At(2024, 3, 3, 12, 0));  // a Sunday
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(day, d), AlarmPublish::kNone);
    gw::ai::EvaluateAlarmValidity(day, 1, At(2024, 3, 4, 12, 0));
    EXPECT_EQ(gw::ai::TakeAlarmToPublish(day, d), AlarmPublish::kSet);
}

}  // namespace
