// Small functions the I/O services (digital I/O, analog input, temperature,
// rule engine) share: the comparison of two day-first stamps, the
// time-of-day window test and the reading of a data request. Their stamps
// are the day-first ones and their pauses SleepInMilliSecond and
// SleepInSecond of common/time_utils.h; their log is the day-first log of
// common/log.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/time_utils.h"

// A time of day, as the services' configuration gives it ("H:M:S").
struct TimeOfDay {
    uint8_t ui8_Hour = 0;
    uint8_t ui8_Minute = 0;
    uint8_t ui8_Second = 0;
};

namespace gw::iosvc {

// Compares two day-first stamps: 1 when `first` is later, -1 when it is
// earlier, 0 when both name the same second. Date and time are compared as
// one (year, month, day, hour, minute, second); a part that is missing or no
// number counts as 0.
int CompareTimeSlots(const char* first, const char* second);

// 1 when the local time lies in the window from `start` to `stop` (both ends
// included, to the second; a start later than the stop crosses midnight),
// 0 outside, and 0 with the error lines when start and stop are equal.
int GetTimeRange(const TimeOfDay& start, const TimeOfDay& stop);
// The same for the time of day of `now`.
int GetTimeRangeAt(const TimeOfDay& start, const TimeOfDay& stop, const struct tm& now);

// A data request ("<,appid,reqid,>") as an I/O service takes it.
struct AppDataRequest {
    int32_t app_id = 0;
    int32_t request_id = 0;
};
// The request of `text` from its numbers as the request reader gives them
// (0 for one missing), printed as "AppDataReq payload : <text, visible>"
// and "appid : <app_id> and reqid : <request_id>".
AppDataRequest ShowAppDataRequest(const std::string& text, const std::vector<int32_t>& numbers);

// Splits `text` on `separator` into `count` numbers, each the number at the
// start of its part (a missing or non-numeric part is 0).
void SplitNumbers(const std::string& text, char separator, int32_t* out, int count);

}  // namespace gw::iosvc
