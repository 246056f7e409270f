// One pass's conditioning of the digital inputs: the day and time ignore
// flags, their combination, masking, the debounce filter and the change
// classification. Pure functions of the configuration, the tables and the
// times passed in, so that each step can be checked on its own.
//
// Tables hold one byte per input: the state characters '0' and '1', or
// kUnusedInput for an input configured as not used.
#pragma once

#include <cstdint>
#include <ctime>

#include "dio_service/dio_types.h"

namespace gw::dio {

// Inverts the raw level of an active-high input ('0' <-> '1'; other bytes
// stay): the current state of an input read as `raw`.
uint8_t ConditionRaw(const InputConfig& input, uint8_t raw);

// Day rule: ui8_DdInputIgnore of every enabled day-dependent input := 0 when
// `today` is one of the holidays, else 1.
void SetDayDependentInputIgnoreFlag(InputPubConfig& config, const struct tm& today);
// Time rule: ui8_TdInputIgnore of every enabled time-dependent input := 0
// inside its alarm window at `now`, else 1.
void SetTimeDependentInputIgnoreFlag(InputPubConfig& config, const struct tm& now);
// The combination of both into ui8_ImInputIgnore and ui8_ActualInputIgnore.
void SetActualInputIgnoreFlag(InputPubConfig& config);
// Forces an ignored, masked input's current state to its inactive level.
void MaskInputValue(const InputPubConfig& config, uint8_t* current);

// The debounce filter's state of one input.
struct FilterState {
    uint8_t open = 0;   // 0 idle, 1 armed (active high), 2 armed (active low)
    uint8_t close = 0;  // likewise for the move back
    struct timespec open_time {};
    struct timespec close_time {};
};

// The monotonic clock as the filter reads it; tests pass their own.
using MonotonicClock = struct timespec (*)();
struct timespec ReadMonotonic();

// The debounce filter over every input: `filtered` starts as a copy of
// `current` and gets the filtered states.
void InputFilterProcess(const InputPubConfig& config, const uint8_t* current, const uint8_t* old,
                        uint8_t* filtered, FilterState* filters, MonotonicClock clock);

// What a changed filtered state means for an input.
enum class ChangeKind { kNone, kAlarmOpen, kAlarmClosed };
ChangeKind ClassifyChange(const InputConfig& input, uint8_t filtered);

}  // namespace gw::dio
