// Alarm and event evaluation: band with hysteresis per data type, coil
// alarms and coil events, as sequences of values and the changes they give.
#include "meter_poller/alarm_evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace gw::meter;

namespace {

RegisterDefinition Def(int32_t type, const char* lower, const char* upper, const char* lh,
                       const char* uh) {
    RegisterDefinition d;
    d.Enabled = 1;
    d.DataType = type;
    d.RegisterCount = 2;
    d.LowerThreshold = lower;
    d.UpperThreshold = upper;
    d.LowerHysteresis = lh;
    d.UpperHysteresis = uh;
    return d;
}

// "S" for a set, "R" for a reset, "-" for no change, one letter per value.
std::string Changes(const RegisterDefinition& d, const std::vector<const char*>& values,
                    bool event = false, bool file = false, int32_t file_value = -1, int index = 0) {
    auto meter = std::make_unique<MeterAlarmState>();
    DefinitionState& s = event ? meter->Events[index] : meter->Alarms[index];
    s.ValueFromEventFile = file_value;
    std::string out;
    for (const char* v : values) {
        if (event) {
            EvaluateEvent(d, index, v, *meter, file);
        } else {
            EvaluateAlarm(d, index, v, *meter);
        }
        out += s.SetChanged ? "S" : (s.ResetChanged ? "R" : "-");
        s.SetChanged = s.ResetChanged = 0;
    }
    return out;
}

}  // namespace

TEST(AlarmEvaluation, BandWithHysteresisPerDataType) {
    const struct {
        RegisterDefinition def;
        std::vector<const char*> values;
        const char* changes;
    } cases[] = {
        {Def(3, "10", "100", "5", "5"), {"50", "100", "97", "94", "10", "15", "16"}, "-S-RS-R"},
        {Def(1, "0", "50.5", "0", "0.5"), {"50.5000", "50.0000", "49.9999"}, "S-R"},
        {Def(0, "10", "FF", "0", "0"), {"80", "100"}, "-S"},        // hexadecimal: 0x100 > 0xFF
        {Def(3, "10", "70000", "0", "0"), {"4000", "5000"}, "-S"},  // U is 70000 mod 65536 = 4464
        {Def(5, "-10", "10", "5", "5"), {"-20", "-6", "-4"}, "S-R"},
        {Def(9, "-2147483648", "2147483647", "0", "0"), {"0", "2147483647", "0"}, "-SR"},
        {Def(7, "0", "4000000000", "0", "0"), {"3999999999", "4000000000"}, "-S"},
        // A value jumping over the band resets in one pass and sets in the next.
        {Def(3, "10", "100", "5", "5"), {"5", "200", "200"}, "SRS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Changes(c.def, c.values), c.changes) << "type " << c.def.DataType;
        EXPECT_EQ(Changes(c.def, c.values, true), c.changes) << "event type " << c.def.DataType;
    }
}

TEST(AlarmEvaluation, CoilAlarmFollowsTheConfiguredState) {
    EXPECT_EQ(Changes(Def(11, "0", "1", "0", "0"), {"0", "1", "1", "0"}), "-S-R");
    EXPECT_EQ(Changes(Def(11, "0", "0", "0", "0"), {"0", "1", "0"}), "SRS");
}

TEST(AlarmEvaluation, CoilEventReportsEveryChangeForOnePass) {
    const RegisterDefinition d = Def(11, "0", "1", "0", "0");
    EXPECT_EQ(Changes(d, {"0", "0", "1", "1", "1", "0"}, true), "--SR-S");
    // A change while the program was stopped is reported once after start.
    EXPECT_EQ(Changes(d, {"1", "1"}, true, true, 0), "SR");
    EXPECT_EQ(Changes(d, {"1", "1"}, true, true, -1), "--");
    EXPECT_EQ(Changes(d, {"1"}, true, false, 0), "-");
}

TEST(AlarmEvaluation, MasksUseTheDefinitionBitUpToBit31) {
    auto meter = std::make_unique<MeterAlarmState>();
    const RegisterDefinition d = Def(3, "10", "100", "5", "5");
    EvaluateAlarm(d, 31, "200", *meter);
    EvaluateAlarm(d, 0, "200", *meter);
    EXPECT_EQ(meter->gui32_AlarmStatus, 0x80000001u);
    EXPECT_EQ(meter->MeterAlarmSet, 1);
    EvaluateAlarm(d, 31, "50", *meter);
    EXPECT_EQ(meter->gui32_AlarmStatus, 0x00000001u);
    EXPECT_EQ(meter->MeterAlarmReset, 1);
    // An unsupported type changes nothing.
    EvaluateAlarm(Def(12, "0", "1", "0", "0"), 1, "5", *meter);
    EXPECT_EQ(meter->gui32_AlarmStatus, 0x00000001u);
}
