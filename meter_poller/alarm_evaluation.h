// Alarm and event evaluation: a value read for a definition is written as text
// by its data type, parsed back in the type's width and compared with the
// definition's band (with hysteresis), a coil state (alarms) or the last coil
// value (events).
#pragma once

#include <cstdint>
#include <string>

#include "meter_poller/send_params.h"

namespace gw::meter {

// Run-time state of one definition.
struct DefinitionState {
    int32_t SetFlag = 0;
    std::string State;  // "1" after a set, "0" after a reset
    uint8_t LowFlag = 0;
    uint8_t HighFlag = 0;
    int32_t SetChanged = 0;
    int32_t ResetChanged = 0;
    // Coil events only.
    uint8_t PreviousBit = 0;          // gui8_EMeterReadBitsVal_EventPrevious
    int32_t EventFirstTimeDone = 0;   // evaluated once since start
    int32_t ValueFromEventFile = -1;  // ValuesFromEventFile_EventPrevious
};

// Run-time state of one line-1 meter.
struct MeterAlarmState {
    uint32_t gui32_AlarmStatus = 0;
    uint32_t gui32_EventStatus = 0;
    int32_t MeterAlarmSet = 0;
    int32_t MeterAlarmReset = 0;
    int32_t MeterAlarmChanged = 0;
    int32_t MeterEventSet = 0;
    int32_t MeterEventChanged = 0;
    int32_t FailValue = 0;
    int16_t ComFailState = 0;
    int32_t VeryFirstTime = 0;
    uint32_t AlarmStatusFromFile = 0;
    // Reserved when the meter's first definition is evaluated.
    LazyTable<DefinitionState, kMaxDefinitionsPerMeter> Alarms;
    LazyTable<DefinitionState, kMaxDefinitionsPerMeter> Events;
};

// The value text of a definition from the data just read: `regs` after a
// register read (function codes 3 and 4), `bits` after a bit read (1 and 2).
// False (text unchanged) for an unsupported type or a type 0 count other
// than 1 or 2.
bool FormatDefinitionValue(const RegisterDefinition& def, const uint16_t* regs, const uint8_t* bits,
                           std::string& text);

// Evaluates a formatted value; updates the definition's and the meter's state.
void EvaluateAlarm(const RegisterDefinition& def, int index, const std::string& text,
                   MeterAlarmState& meter);
void EvaluateEvent(const RegisterDefinition& def, int index, const std::string& text,
                   MeterAlarmState& meter, bool event_file_exists);

}  // namespace gw::meter
