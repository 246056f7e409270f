/*
 * Turns a Modbus reading into text and decides from that text whether an alarm or event becomes
 * set or reset. Alarms and events share one band test for numbers and part ways for coils, where
 * an alarm looks for a given state and an event for a change. Transitions go through SetActions
 * and ResetActions, which keep the definition's flags and the meter's bit masks in step. The
 * change marks stay raised until the caller clears them, so it has to look at them after each
 * evaluation.
 */
#include "meter_poller/alarm_evaluation.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/number_parse.h"
#include "records/register_values.h"

namespace gw::meter {

using namespace gw::records;

namespace {

// Parsing as the board's 32-bit C library does: leading blanks skipped, the
// number ends at the first character that does not belong to it, a text that
// is not a number reads 0, and strtol/strtoul saturate at 32 bits.
int32_t ParseSigned32(const std::string& text, int base) {
    return StrToLong32(text.c_str(), nullptr, base);
}

uint32_t ParseUnsigned32(const std::string& text) {
    return StrToULong32(text.c_str(), nullptr, 10);
}

// Holds references, so a copy passed by value still updates the caller's state. The index is both
// the definition's position and its bit number in the meter's mask, so it must lie in 0 to 31; a
// wider shift of 1u is undefined.
struct Flags {
    DefinitionState& def;
    MeterAlarmState& meter;
    int index;
    bool alarm;
};

// Index 3 gives bit 0x8, which joins the alarm or event mask without touching the other
// definitions' bits. SetFlag stays 1 until ResetActions, which is how later passes know the
// condition is already reported.
void SetActions(Flags f) {
    f.def.SetFlag = 1;
    f.def.State = "1";
    const uint32_t bit = 1u << f.index;
    f.def.SetChanged = 1;
    if (f.alarm) {
        f.meter.gui32_AlarmStatus |= bit;
        f.meter.MeterAlarmSet = 1;
        f.meter.MeterAlarmChanged = 1;
    } else {
        f.meter.gui32_EventStatus |= bit;
        f.meter.MeterEventSet = 1;
        f.meter.MeterEventChanged = 1;
    }
}

// Clears the low and high flags too, so the next set starts afresh. The end of an event clears its
// mask bit and marks the definition, but raises no mark on the meter, unlike the end of an alarm.
void ResetActions(Flags f) {
    f.def.SetFlag = 0;
    f.def.State = "0";
    const uint32_t bit = 1u << f.index;
    f.def.ResetChanged = 1;
    f.def.LowFlag = 0;
    f.def.HighFlag = 0;
    if (f.alarm) {
        f.meter.gui32_AlarmStatus &= ~bit;
        f.meter.MeterAlarmReset = 1;
        f.meter.MeterAlarmChanged = 1;
    } else {
        f.meter.gui32_EventStatus &= ~bit;
    }
}

// The band test in the data type's width. `low_reset` and `high_reset` are
// L + LH and U - UH already computed (wrapping) in that width.
template <typename T>
void Band(Flags f, T v, T lower, T upper, T low_reset, T high_reset) {
    // The band excludes its limits. With limits 10 and 20 and both hysteresis values 2, a reading
    // of 20 sets the high flag and holds until the value falls below 18; a reading of 10 sets the
    // low flag and holds until it rises above 12. Between 18 and 20 a high alarm stays as it was,
    // which stops it from flickering.
    if (f.def.SetFlag == 0) {
        if (lower < v && v < upper) {
            std::puts(f.alarm ? "No Alarm" : "No Event");
        } else {
            std::puts(f.alarm ? "Alarm" : "Event");
            if (v <= lower) {
                f.def.LowFlag = 1;
            } else {
                f.def.HighFlag = 1;
            }
            SetActions(f);
        }
    }
    if (f.def.SetFlag == 1 &&
        ((f.def.LowFlag == 1 && v > low_reset) || (f.def.HighFlag == 1 && v < high_reset))) {
        ResetActions(f);
    }
}

// Types 0..10; false for any other type.
bool EvaluateBand(const RegisterDefinition& d, const std::string& text, Flags f) {
    // The reading and its thresholds go through the same parser in each case, so truncation or
    // saturation affects both sides alike.
    switch (d.DataType) {
        case kRegHex: {
            // The hexadecimal text is read as a signed number, so anything above 7FFFFFFF
            // saturates there: 90000000 compares as 7FFFFFFF.
            const int32_t v = ParseSigned32(text, 16), l = ParseSigned32(d.LowerThreshold, 16),
                          u = ParseSigned32(d.UpperThreshold, 16),
                          lh = ParseSigned32(d.LowerHysteresis, 16),
                          uh = ParseSigned32(d.UpperHysteresis, 16);
            // The sums are made in uint32_t because signed overflow is undefined, while unsigned
            // arithmetic wraps.
            Band<int32_t>(
                f, v, l, u,
                static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(lh)),
                static_cast<int32_t>(static_cast<uint32_t>(u) - static_cast<uint32_t>(uh)));
            return true;
        }
        case kRegFloat1234:
        case kRegFloat4321: {
            const float v = std::strtof(text.c_str(), nullptr),
                        l = std::strtof(d.LowerThreshold.c_str(), nullptr),
                        u = std::strtof(d.UpperThreshold.c_str(), nullptr),
                        lh = std::strtof(d.LowerHysteresis.c_str(), nullptr),
                        uh = std::strtof(d.UpperHysteresis.c_str(), nullptr);
            Band<float>(f, v, l, u, l + lh, u - uh);
            return true;
        }
        case kRegUint16:
        case kRegUint16Swapped: {
            // Keeps the low 16 bits of the parsed number, so 70000 becomes 4464.
            auto p = [](const std::string& s) { return static_cast<uint16_t>(ParseUnsigned32(s)); };
            const uint16_t v = p(text), l = p(d.LowerThreshold), u = p(d.UpperThreshold),
                           lh = p(d.LowerHysteresis), uh = p(d.UpperHysteresis);
            // The operands are promoted to int, so the casts are what makes the result wrap: 65535
            // + 2 becomes 1.
            Band<uint16_t>(f, v, l, u, static_cast<uint16_t>(l + lh),
                           static_cast<uint16_t>(u - uh));
            return true;
        }
        case kRegInt16:
        case kRegInt16Swapped: {
            auto p = [](const std::string& s) {
                return RegisterToInt16(
                    static_cast<uint16_t>(static_cast<uint32_t>(ParseSigned32(s, 10))));
            };
            const int16_t v = p(text), l = p(d.LowerThreshold), u = p(d.UpperThreshold),
                          lh = p(d.LowerHysteresis), uh = p(d.UpperHysteresis);
            Band<int16_t>(f, v, l, u, RegisterToInt16(static_cast<uint16_t>(l + lh)),
                          RegisterToInt16(static_cast<uint16_t>(u - uh)));
            return true;
        }
        case kRegUint32_1234:
        case kRegUint32_4321: {
            const uint32_t v = ParseUnsigned32(text), l = ParseUnsigned32(d.LowerThreshold),
                           u = ParseUnsigned32(d.UpperThreshold),
                           lh = ParseUnsigned32(d.LowerHysteresis),
                           uh = ParseUnsigned32(d.UpperHysteresis);
            // No casts are needed here, since uint32_t arithmetic wraps by itself.
            Band<uint32_t>(f, v, l, u, l + lh, u - uh);
            return true;
        }
        case kRegInt32_1234:
        case kRegInt32_4321: {
            const int32_t v = ParseSigned32(text, 10), l = ParseSigned32(d.LowerThreshold, 10),
                          u = ParseSigned32(d.UpperThreshold, 10),
                          lh = ParseSigned32(d.LowerHysteresis, 10),
                          uh = ParseSigned32(d.UpperHysteresis, 10);
            Band<int32_t>(
                f, v, l, u,
                static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(lh)),
                static_cast<int32_t>(static_cast<uint32_t>(u) - static_cast<uint32_t>(uh)));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool FormatDefinitionValue(const RegisterDefinition& def, const uint16_t* regs, const uint8_t* bits,
                           std::string& text) {
    uint16_t words[2];
    uint8_t first_byte;
    // Bits 1, 0, 1, 1 give the words 0x0001 and 0x0101. Four entries are used whatever the
    // register count, so the array must hold at least four.
    if (def.FunctionCode == 1 || def.FunctionCode == 2) {
        // One byte per bit, taken as the board's little-endian memory holds it.
        words[0] = static_cast<uint16_t>(bits[0] | (bits[1] << 8));
        words[1] = static_cast<uint16_t>(bits[2] | (bits[3] << 8));
        first_byte = bits[0];
    } else {
        // Two registers are copied even for a one-register value, so regs must have two entries;
        // RegisterCount goes along to tell the formatter how many count.
        words[0] = regs[0];
        words[1] = regs[1];
        first_byte = static_cast<uint8_t>(regs[0] & 0xFF);
    }
    return FormatRegisterValue(def.DataType, words, def.RegisterCount, first_byte, text);
}

// For a coil, UpperThreshold holds the state that means alarm, and there is no hysteresis. With
// threshold 1, readings 0, 1, 1, 0 set the alarm at the second and reset it at the fourth; the
// third changes nothing because SetFlag is already 1.
void EvaluateAlarm(const RegisterDefinition& d, int index, const std::string& text,
                   MeterAlarmState& meter) {
    Flags f{meter.Alarms[index], meter, index, true};
    if (d.DataType == kRegCoil) {
        const uint32_t v = ParseUnsigned32(text), t = ParseUnsigned32(d.UpperThreshold);
        if (f.def.SetFlag == 0 && v == t) {
            std::puts("Alarm");
            SetActions(f);
        }
        if (v != t && f.def.SetFlag == 1)
            ResetActions(f);
        return;
    }
    if (!EvaluateBand(d, text, f))
        std::printf("Unsupported DataType: %d\n", d.DataType);
}

// A coil event is a change between two passes. Readings 0, 1, 1 store the first value, set the
// event at the second and reset it at the third, because by then the value equals the previous
// one.
void EvaluateEvent(const RegisterDefinition& d, int index, const std::string& text,
                   MeterAlarmState& meter, bool event_file_exists) {
    Flags f{meter.Events[index], meter, index, false};
    if (d.DataType != kRegCoil) {
        if (!EvaluateBand(d, text, f))
            std::printf("Unsupported DataType: %d\n", d.DataType);
        return;
    }
    const uint8_t v = static_cast<uint8_t>(ParseUnsigned32(text));
    if (f.def.EventFirstTimeDone == 1) {
        std::puts("-------11111111111111 No ------FirstTimeNoEvent 11111111111111111");
        if (v != f.def.PreviousBit) {
            SetActions(f);
        } else if (f.def.SetFlag == 1) {
            ResetActions(f);
        }
    } else if (event_file_exists) {
        std::puts("-------11111111111111FirstTimeNoEvent 11111111111111111");
        // On the first evaluation the value stored before the restart stands in for the previous
        // one. A stored -1 means there is none, so the reading is only remembered.
        if (f.def.ValueFromEventFile != -1 && f.def.ValueFromEventFile != v) {
            std::puts("-----Event Set");
            SetActions(f);
        }
    }
    // Must come after the comparisons, which would otherwise compare the reading with itself.
    f.def.PreviousBit = v;
    f.def.EventFirstTimeDone = 1;
}

}  // namespace gw::meter
