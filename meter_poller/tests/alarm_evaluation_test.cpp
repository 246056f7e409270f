// Alarm and event evaluation: band with hysteresis per data type, coil
// alarms and coil events, as sequences of values and the changes they give;
// the alarm and event state read back from Alarms.txt and Events.txt.
#include "meter_poller/alarm_evaluation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "meter_poller/alarm_pass.h"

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
        // Texts beyond 32 bits read as the board's 32-bit strtol/strtoul do:
        // saturated, never cut to their low 32 bits.
        {Def(0, "-80000000", "7FFFFFFF", "0", "0"), {"7FFFFFFE", "1FFFFFFFF", "0"}, "-SR"},
        {Def(0, "-80000000", "FFFFFFFF", "0", "0"), {"7FFFFFFE", "7FFFFFFF"}, "-S"},
        {Def(7, "0", "4294967296", "0", "0"), {"4294967294", "4294967296", "1"}, "-SR"},
        {Def(8, "0", "4294967295", "0", "0"), {"5", "-1", "5", "-4294967296"}, "-SRS"},
        {Def(9, "-2147483648", "2147483647", "0", "0"), {"0", "-3000000000", "0"}, "-SR"},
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

// Alarms.txt and Events.txt as read back at start: numbers beyond 32 bits read
// as the board's 32-bit C library reads them.
TEST(AlarmStateFiles, NumbersBeyond32BitsSaturate) {
    char root[] = "/tmp/gwXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string dir = std::string(root) + "/root/PellmarComponent/etc/Config";
    for (const char* sub : {"/root", "/root/PellmarComponent", "/root/PellmarComponent/etc",
                            "/root/PellmarComponent/etc/Config"}) {
        ASSERT_EQ(mkdir((std::string(root) + sub).c_str(), 0755), 0);
    }
    auto write = [](const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    write(dir + "/Alarms.txt", "-1\n4294967296\n-2147483649\n5\n");
    write(dir + "/Events.txt", "3000000000,-3000000000,abc,7\n");

    auto params = std::make_unique<SendParams>();
    RS485PortConfig& line = params->RS485PortConfig[0];
    line.i32_NoOfMetersPerLine = 4;
    line.Meters[0].NumOfEvents = 3;
    line.Meters[1].NumOfEvents = 2;
    for (int m = 0; m < 2; ++m) {
        for (auto& e : line.Meters[m].Events)
            e.Enabled = 1;
    }
    std::mutex bus;
    PollerIo io{*params, bus, nullptr};
    AlarmPass pass(io);
    setenv("GATEWAY_ROOT", root, 1);
    pass.LoadStateFiles();
    unsetenv("GATEWAY_ROOT");

    const uint32_t masks[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 5u};
    for (int m = 1; m <= 4; ++m)
        EXPECT_EQ(pass.Meter(m).AlarmStatusFromFile, masks[m - 1]) << "meter " << m;
    const int32_t events[][3] = {{INT32_MAX, INT32_MIN, 0}, {7, -1, -1}};
    for (int m = 1; m <= 2; ++m) {
        for (int e = 0; e < line.Meters[m - 1].NumOfEvents; ++e) {
            EXPECT_EQ(pass.Meter(m).Events[e].ValueFromEventFile, events[m - 1][e])
                << "meter " << m << " event " << e;
        }
    }
    for (const char* f : {"/Alarms.txt", "/Events.txt"})
        unlink((dir + f).c_str());
    for (const std::string& d : {dir, std::string(root) + "/root/PellmarComponent/etc",
                                 std::string(root) + "/root/PellmarComponent",
                                 std::string(root) + "/root", std::string(root)}) {
        rmdir(d.c_str());
    }
}
