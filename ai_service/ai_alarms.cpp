/*
 * Runs the alarm of one analog input as a small state machine kept in the flags of AlarmState.
 * FindAlarm latches an alarm and ClearAlarm releases it, each acting on what the other left in
 * gui8_SetFlag. EvaluateAlarmValidity turns the weekday and time of day into two flags of the
 * input, and TakeAlarmToPublish reads those as a gate before it hands out a set or a reset, so the
 * evaluation has to run before each publishing step.
 */
#include "ai_service/ai_alarms.h"

#include <cstdio>

#include "ai_service/ai_functions.h"
#include "common/kits/io_service_functions.h"

namespace gw::ai {

void ClearAlarm(const AInputConfig& in, float value, AlarmState& state) {
    if (in.ui8_InputEnable != 1 || state.gui8_SetFlag != 1 || in.i32_AlarmActiveState == 0) {
        return;
    }
    const double v = static_cast<double>(value);
    bool released = false;
    if (state.gui8_LowerAlarmFlag == 1) {
        // With a threshold of 10 and a hysteresis of 2 the release point is 12: a value of 11
        // keeps the alarm, 12 releases it.
        if (v >= in.f32_InputLowerAddedValue && v > in.f32_InputLowerAlarmThreshold) {
            state.gui8_LowerAlarmFlag = 0;
            released = true;
        }
    } else if (state.gui8_UpperAlarmFlag == 1) {
        if (v <= in.f32_InputUpperSubValue && v < in.f32_InputUpperAlarmThreshold) {
            state.gui8_UpperAlarmFlag = 0;
            released = true;
        }
    }
    if (released) {
        state.gui8_SetFlag = 0;
        state.gui8_ResetFlag = 1;
        // Without this the next latched alarm would count as already published, and
        // TakeAlarmToPublish would never report it.
        state.gui8_SetPublish = 0;
    }
}

void FindAlarm(const AInputConfig& in, float value, AlarmState& state) {
    // An alarm already latched is left alone, so its direction stays fixed until ClearAlarm
    // releases it.
    if (in.ui8_InputEnable != 1 || value == kFailedValue || in.i32_AlarmActiveState == 0 ||
        state.gui8_SetFlag != 0) {
        return;
    }
    const double v = static_cast<double>(value);
    if (in.f32_InputLowerAlarmThreshold < v && v < in.f32_InputUpperAlarmThreshold) {
        std::printf("Alarm Normal\n");
        state.gui8_CurrentAlarmState = 1;
        return;
    }
    std::printf("Alarm condition\n");
    std::printf("Checking whether alarm occurred in normal duration or Alarm duration\n");
    state.gui8_CurrentAlarmState = 0;
    if (v <= in.f32_InputLowerAlarmThreshold) {
        state.gui8_LowerAlarmFlag = 1;
    } else {
        state.gui8_UpperAlarmFlag = 1;
    }
    state.gui8_SetFlag = 1;
    state.gui8_ResetFlag = 0;
}

void EvaluateAlarmValidity(AInputConfig& in, int input_number, const struct tm& now) {
    std::printf("Alarm-%d , Current Alarm State is changed from Old Alarm state\n", input_number);
    if (in.ui8_DayDependency == 1) {
        std::printf("Alarm is day dependent\n");
        const int r = MatchDayDependencyAt(in.ui8_DayDependencyValue, now);
        std::printf("res MatchDayDependency : %d\n", r);
        if (r == 1) {
            std::printf("Ignoring alarms as it's Holiday\n");
            in.ui8_HolidayFlag = 1;
        } else {
            std::printf("Not ignoring alarms as it's not holiday\n");
            in.ui8_HolidayFlag = 0;
        }
    } else {
        std::printf("Alarm is not day dependent\n");
    }
    if (in.ui8_TimeDependency == 1) {
        std::printf("Entering GetTimeRange\n");
        const int inside =
            gw::iosvc::GetTimeRangeAt(in.HolidayCheckStartTime, in.HolidayCheckEndTime, now);
        std::printf("Exiting GetTimeRange\n");
        if (inside == 1) {
            std::printf("INPUT[%d] is in Alarm Duration\n", input_number);
            in.ui8_NormalDurationFlag = 0;
        } else {
            std::printf("INPUT[%d] is in normal Duration\n", input_number);
            in.ui8_NormalDurationFlag = 1;
        }
    } else {
        std::printf("Alarms validation is not time dependent\n");
        // Without a time window every hour counts as alarm time, and 0 opens the gate in
        // TakeAlarmToPublish.
        in.ui8_NormalDurationFlag = 0;
    }
}

AlarmPublish TakeAlarmToPublish(AInputConfig& in, AlarmState& state) {
    if (in.ui8_InputEnable != 1 || in.ui8_NormalDurationFlag != 0 || in.ui8_HolidayFlag != 0 ||
        in.i32_AlarmActiveState == 0) {
        return AlarmPublish::kNone;
    }
    AlarmPublish what = AlarmPublish::kNone;
    // The set is marked as published at once, so later evaluations during the same alarm do not
    // repeat it.
    if (state.gui8_SetFlag == 1 && state.gui8_SetPublish == 0) {
        state.gui8_SetPublish = 1;
        what = AlarmPublish::kSet;
    } else if (state.gui8_ResetFlag == 1) {
        state.gui8_ResetFlag = 0;
        what = AlarmPublish::kReset;
    }
    // Closes the gate even when nothing was due; the next EvaluateAlarmValidity decides whether it
    // opens again.
    in.ui8_NormalDurationFlag = 1;
    return what;
}

}  // namespace gw::ai
