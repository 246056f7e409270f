/*
 * Turns the raw level of each configured input into a debounced state and says what a change
 * means. The day and time rules and their combination write ignore flags into the configuration,
 * and masking and the filter read them there, so the calls must come in that order. ConditionRaw
 * inverts active-high inputs before the other steps, which then take '1' as alarm for those inputs
 * and '0' as alarm for active-low ones. Between passes the filter remembers only what the caller
 * keeps: the FilterState array and the table of old states.
 */
#include "dio_service/input_conditioning.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gw::dio {

namespace {

constexpr const char* kModule = "KestwinApp";

// The two parts are subtracted separately, so the nanosecond part may be negative and the sum is
// still right: from 1.9 s to 2.1 s gives 1 s and -800000000 ns, that is 1000 - 800 = 200 ms.
int64_t ElapsedMilliseconds(const struct timespec& from, const struct timespec& to) {
    const int64_t seconds = static_cast<int64_t>(to.tv_sec) - static_cast<int64_t>(from.tv_sec);
    const int64_t nanoseconds =
        static_cast<int64_t>(to.tv_nsec) - static_cast<int64_t>(from.tv_nsec);
    return seconds * 1000 + nanoseconds / 1000000;
}

// Expects a conditioned state, not a raw level. A byte such as kUnusedInput is neither an alarm
// nor an inactive level, so it arms no filter.
bool IsAlarmLevel(const InputConfig& input, uint8_t state) {
    return (input.ui8_InputAlarmActiveState == 1 && state == '1') ||
           (input.ui8_InputAlarmActiveState == 0 && state == '0');
}

bool IsInactiveLevel(const InputConfig& input, uint8_t state) {
    return (input.ui8_InputAlarmActiveState == 1 && state == '0') ||
           (input.ui8_InputAlarmActiveState == 0 && state == '1');
}

// The configured number is cut to the table size because the loops index fixed tables with it; a
// configured 12 gives 8.
int Count(const InputPubConfig& config) {
    return config.ui16_NoOfInput < kMaxInputs ? config.ui16_NoOfInput : kMaxInputs;
}

}  // namespace

uint8_t ConditionRaw(const InputConfig& input, uint8_t raw) {
    if (input.ui8_InputAlarmActiveState != 1) {
        return raw;
    }
    // Together with IsAlarmLevel this makes a raw '0' the alarm under either setting: active high
    // turns it into '1', which is the alarm there, and active low keeps '0', which is the alarm
    // there.
    return raw == '0' ? '1' : raw == '1' ? '0' : raw;
}

void SetDayDependentInputIgnoreFlag(InputPubConfig& config, const struct tm& today) {
    std::printf("Current System TimeStamp:%02d-%02d-%02d\n", today.tm_year % 100, today.tm_mon + 1,
                today.tm_mday);
    const int holidays =
        config.ui16_NoOfHolidays < kMaxHolidays ? config.ui16_NoOfHolidays : kMaxHolidays;
    for (int i = 0; i < Count(config); ++i) {
        InputConfig& input = config.Input[static_cast<size_t>(i)];
        if (input.ui8_InputEnable != 1 || input.ui8_DayDependency != 1) {
            continue;
        }
        int match = -1;
        for (int k = 0; k < holidays && match < 0; ++k) {
            const HolidayDate& day = config.Input[static_cast<size_t>(k)].InputAlarmHolidayIgnore;
            // struct tm counts months from 0, so a tm_mon of 11 matches month 12. The stored year
            // has the same base as tm_year and is compared unchanged.
            if (day.ui8_Day == today.tm_mday && day.ui8_Month == today.tm_mon + 1 &&
                day.ui16_Year == today.tm_year) {
                match = k;
            }
        }
        if (match >= 0) {
            std::printf("INPUT-%d DD_DIIgnore flag set to OFF for Holiday_%d\n", i + 1, match + 1);
            // A day-dependent input is live on holidays and ignored on working days; with no
            // holidays configured it is ignored every day.
            input.ui8_DdInputIgnore = 0;
        } else {
            std::printf("i32_Flag = 0\n");
            std::printf("INPUT-%d ui8_DdInputIgnore flag set to ON for Working day\n", i + 1);
            input.ui8_DdInputIgnore = 1;
        }
    }
}

void SetTimeDependentInputIgnoreFlag(InputPubConfig& config, const struct tm& now) {
    for (int i = 0; i < Count(config); ++i) {
        InputConfig& input = config.Input[static_cast<size_t>(i)];
        if (input.ui8_InputEnable != 1 || input.ui8_TimeDependency != 1) {
            continue;
        }
        if (gw::iosvc::GetTimeRangeAt(input.InputAlarmStartTime, input.InputAlarmStopTime, now) ==
            1) {
            std::printf("INPUT[%d] is in Alarm Duration\n", i + 1);
            input.ui8_TdInputIgnore = 0;
        } else {
            std::printf("INPUT[%d] is in Normal Duration\n", i + 1);
            input.ui8_TdInputIgnore = 1;
        }
    }
}

void SetActualInputIgnoreFlag(InputPubConfig& config) {
    for (int i = 0; i < Count(config); ++i) {
        InputConfig& input = config.Input[static_cast<size_t>(i)];
        if (input.ui8_InputEnable != 1) {
            continue;
        }
        std::printf("INPUT[%d] option used\n", i + 1);
        const uint8_t day = input.ui8_DayDependency;
        const uint8_t time = input.ui8_TimeDependency;
        if (day == 1 && time == 1) {
            std::printf("INPUT_DAY_DEPENDENCY_YES && INPUT_TIME_DEPENDENCY_YES for INPUT-%d\n",
                        i + 1);
            // Ignored only when both rules say so: on a holiday the input is live all day, on a
            // working day only inside its window.
            input.ui8_ImInputIgnore =
                (input.ui8_DdInputIgnore == 1 && input.ui8_TdInputIgnore == 1) ? 1 : 0;
        } else if (day == 1 && time == 0) {
            std::printf("DI_DAY_DEPENDENCY_YES && DI_TIME_DEPENDENCY_NO for INPUT-%d\n", i + 1);
            input.ui8_ImInputIgnore = input.ui8_DdInputIgnore;
        } else if (day == 0 && time == 1) {
            std::printf("DI_DAY_DEPENDENCY_NO && DI_TIME_DEPENDENCY_YES for INPUT-%d\n", i + 1);
            input.ui8_ImInputIgnore = input.ui8_TdInputIgnore;
        } else if (day == 0 && time == 0) {
            std::printf("DI_DAY_DEPENDENCY_NO && DI_TIME_DEPENDENCY_NO for INPUT-%d\n", i + 1);
            input.ui8_ImInputIgnore = 0;
        }
        input.ui8_ActualInputIgnore = input.ui8_ImInputIgnore == 1 ? 1 : 0;
    }
}

void MaskInputValue(const InputPubConfig& config, uint8_t* current) {
    for (int i = 0; i < Count(config); ++i) {
        const InputConfig& input = config.Input[static_cast<size_t>(i)];
        if (input.ui8_InputEnable != 1 || input.ui8_ActualInputIgnore != 1 ||
            input.ui8_MaskValue != 1) {
            continue;
        }
        // The forced level is the conditioned inactive one. If the input was in alarm, this is a
        // change from the old state, and since the filter does not delay ignored inputs, the alarm
        // closes in the same pass.
        std::printf("INPUT[%d] ActualInputIgnore = ON and DIMaskValue = ON\n", i + 1);
        if (input.ui8_InputAlarmActiveState == 0) {
            std::printf("INPUT[%d] Active State is Low\n", i + 1);
            current[i] = '1';
        } else if (input.ui8_InputAlarmActiveState == 1) {
            std::printf("INPUT[%d] Active State is High\n", i + 1);
            current[i] = '0';
        }
    }
}

struct timespec ReadMonotonic() {
    struct timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        const int err = errno;
        std::printf("FILE:%s:LINE:%d:FUNCTION:%s: => Error: clock_gettime : %s : %d\n", kModule,
                    __LINE__, __func__, std::strerror(err), err);
        // A zero time read after a real arming time gives a negative elapsed time, so an armed
        // filter goes on waiting.
        now = timespec{};
    }
    return now;
}

// `old` must hold the filtered states of the previous pass. While a filter waits, the output is
// held at the level before the change, so `old` stays behind, the change is seen again in the next
// pass and the timer runs on. A level that returns to `old` too early clears the filter and leaves
// no change.
void InputFilterProcess(const InputPubConfig& config, const uint8_t* current, const uint8_t* old,
                        uint8_t* filtered, FilterState* filters, MonotonicClock clock) {
    for (int i = 0; i < Count(config); ++i) {
        const InputConfig& input = config.Input[static_cast<size_t>(i)];
        FilterState& f = filters[i];
        const uint8_t high = input.ui8_InputAlarmActiveState == 1 ? 1 : 2;
        if (current[i] != old[i] && input.ui8_InputEnable != 0 &&
            input.ui8_ActualInputIgnore != 1) {
            std::printf("DI-%d , Current DI State is changed from Old DI state\n", i + 1);
            const struct timespec armed = clock();
            // A filter time of 0 arms nothing, so the change passes at once. Arming only from
            // f.open == 0 keeps the first arming time; otherwise each pass would restart the wait.
            if (input.ui32_InputAlarmActiveFilterTime != 0 && IsAlarmLevel(input, current[i]) &&
                f.open == 0) {
                std::printf("Set Input Filter Open\n");
                f.open = high;
                f.open_time = armed;
                f.close = 0;
                f.close_time = timespec{};
            }
            if (input.ui32_InputAlarmDeActiveFilterTime != 0 &&
                IsInactiveLevel(input, current[i]) && f.close == 0) {
                std::printf("Set Input Filter Close\n");
                f.close = high;
                f.close_time = armed;
                f.open = 0;
                f.open_time = timespec{};
            }
        } else {
            // Without a change, or for an unused or ignored input, the filter starts afresh and
            // `filtered` keeps its copy of `current`.
            f = FilterState{};
        }

        const struct timespec now = clock();
        if (input.ui8_InputAlarmActiveState == 1 && f.open == 1) {
            std::printf("INPUT-%d filter is Open and Input is active high\n", i + 1);
            // The wait ends on the first pass at or after the limit: with 500 ms and passes 200 ms
            // apart, an input armed at 0 is held at 200 and 400 and let through at 600.
            if (ElapsedMilliseconds(f.open_time, now) < input.ui32_InputAlarmActiveFilterTime) {
                std::printf("Waiting for Filter Time to complete for INPUT-%d Open\n", i + 1);
                filtered[i] = '0';
            } else {
                std::printf("Filter Time completed for INPUT-%d Open, Set AInput\n", i + 1);
                filtered[i] = '1';
                f.open = 0;
            }
        } else if (input.ui8_InputAlarmActiveState == 0 && f.open == 2) {
            std::printf("INPUT-%d filter is Open and Input is active Low\n", i + 1);
            if (ElapsedMilliseconds(f.open_time, now) < input.ui32_InputAlarmActiveFilterTime) {
                std::printf("Waiting for Filter Time to complete for INPUT-%d Open\n", i + 1);
                filtered[i] = '1';
            } else {
                std::printf("Filter Time completed for INPUT-%d Open, Set AInput\n", i + 1);
                filtered[i] = '0';
                f.open = 0;
            }
        } else if (input.ui8_InputAlarmActiveState == 1 && f.close == 1) {
            std::printf("INPUT-%d Filter is Close and Input is active high\n", i + 1);
            if (ElapsedMilliseconds(f.close_time, now) < input.ui32_InputAlarmDeActiveFilterTime) {
                std::printf("Waiting for Filter Time to complete for INPUT-%d Close\n", i + 1);
                filtered[i] = '1';
            } else {
                std::printf("Filter Time completed for INPUT-%d Close, Set AInput\n", i + 1);
                filtered[i] = '0';
                f.close = 0;
            }
        } else if (input.ui8_InputAlarmActiveState == 0 && f.close == 2) {
            std::printf("INPUT-%d Filter is Close and Input is active low\n", i + 1);
            if (ElapsedMilliseconds(f.close_time, now) < input.ui32_InputAlarmDeActiveFilterTime) {
                std::printf("Waiting for Filter Time to complete for INPUT-%d Close\n", i + 1);
                filtered[i] = '0';
            } else {
                std::printf("Filter Time completed for INPUT-%d Close, Set AInput\n", i + 1);
                filtered[i] = '1';
                f.close = 0;
            }
        }
    }
}

// Does not compare with the old state itself; the caller has to establish that there was a change.
ChangeKind ClassifyChange(const InputConfig& input, uint8_t filtered) {
    if (input.ui8_InputAlarmActiveState == 1) {
        return filtered == '1'   ? ChangeKind::kAlarmOpen
               : filtered == '0' ? ChangeKind::kAlarmClosed
                                 : ChangeKind::kNone;
    }
    if (input.ui8_InputAlarmActiveState == 0) {
        return filtered == '0'   ? ChangeKind::kAlarmOpen
               : filtered == '1' ? ChangeKind::kAlarmClosed
                                 : ChangeKind::kNone;
    }
    return ChangeKind::kNone;
}

}  // namespace gw::dio
