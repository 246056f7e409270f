// The threshold alarm of one analog input: latching outside the normal band,
// release past the hysteresis, and the day and time validity that decides
// when a latched alarm or its release is published.
//
// One alarm goes: normal -> latched (set flag and direction) -> set published
// -> released once the value is back past the hysteresis (reset flag) ->
// reset published -> normal. A value that re-enters alarm in the pass in
// which it was released is latched again before the reset is published, and
// that reset is not published.
#pragma once

#include <ctime>

#include "ai_service/ai_types.h"

namespace gw::ai {

// The clearing step, for an enabled input with a latched alarm: a lower
// alarm is released at or above LowerThreshold + LowerHysteresis, an upper
// one at or below UpperThreshold - UpperHysteresis; the value must also be
// back inside the band, so that a value resting exactly on a threshold with
// no hysteresis is not released and latched again on every pass.
void ClearAlarm(const AInputConfig& in, float value, AlarmState& state);

// FindAlarm for one input: tests an enabled input with alarms on, a value
// other than the failure mark and no alarm latched. Inside the strict band
// (LowerThreshold < value < UpperThreshold) the state is normal; otherwise
// the alarm is latched, lower when value <= LowerThreshold, else upper (a
// value exactly on a threshold thus gets the direction that releases it).
void FindAlarm(const AInputConfig& in, float value, AlarmState& state);

// The validity evaluation at `now`: the day dependency sets ui8_HolidayFlag
// (1: today is the DayDependencyValue weekday), the time dependency
// ui8_NormalDurationFlag (1: outside the window). Run on every pass while an
// alarm is latched or its reset is pending, so that an alarm waiting for its
// window is published in the first pass inside it.
void EvaluateAlarmValidity(AInputConfig& in, int input_number, const struct tm& now);

enum class AlarmPublish { kNone, kSet, kReset };

// What the publishing step publishes now for an input with a latched alarm
// or a pending reset (the caller publishes the event and the alarm record),
// updating the flags: a set once, a reset once, then nothing until the next
// evaluation.
AlarmPublish TakeAlarmToPublish(AInputConfig& in, AlarmState& state);

}  // namespace gw::ai
