// Pellmar's periodic alarm pass: hysteresis, change records, ModbusAlarmPacket
// coming back as a type 2 record, coil events, and the masks kept in
// Alarms.txt across a restart.
#include <regex>

#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;

// Meter 1 of line 1 (RTU slave 1): an unsigned 16-bit alarm on holding
// register 40001 with band (10, 100) and hysteresis 5, and a coil event on
// coil address 5.
const char* kDefinitions =
    "NumberOfAlarms_1 = 1;\nAlarmEnabled_1_1 = 1;\nAlarmName_1_1 = "
    "\"Volt\";\nFunctionCodeAlarm_1_1 = 3;\n"
    "SelectRegisterAlarm_1_1 = 40001;\nRegisterCountAlarm_1_1 = 1;\nDataTypeAlarm_1_1 = 3;\n"
    "UpperThresholdAlarm_1_1 = \"100\";\nLowerThresholdAlarm_1_1 = \"10\";\n"
    "UpperHysteresisAlarm_1_1 = \"5\";\nLowerHysteresisAlarm_1_1 = \"5\";\n"
    "NumberOfEvents_1 = 1;\nEventEnabled_1_1 = 1;\nEventName_1_1 = \"Brk\";\nFunctionCodeEvent_1_1 "
    "= 1;\n"
    "SelectRegisterEvent_1_1 = 5;\nRegisterCountEvent_1_1 = 1;\nDataTypeEvent_1_1 = 11;\n"
    "UpperThresholdEvent_1_1 = \"1\";\nLowerThresholdEvent_1_1 = \"0\";\n"
    "UpperHysteresisEvent_1_1 = \"0\";\nLowerHysteresisEvent_1_1 = \"0\";\n";

std::string MaskChangeTime(const std::string& record) {
    static const std::regex stamp("\"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\"");
    return std::regex_replace(record, stamp, "\"<time>\"");
}

class PellmarAlarm : public PellmarRig {
  protected:
    void SetUp() override {
        PellmarRig::SetUp();
        if (HasFatalFailure())
            return;
        WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, kDefinitions},
                      {1, 2, 2, 0, {{40001, 1, 3}}, "NumberOfAlarms_2 = 0;\n"}});
        ASSERT_EQ(
            root.SetConfigValue(std::string(kConfigDir) + "GenericFile.cfg", "PeriodicTime", "1"),
            1);
        rtu.Slave(1).SetHolding(0, 50);
    }

    // Sets the alarm register and waits until a whole pass has seen it.
    void SetValueAndWaitForPass(Process& p, uint16_t value) {
        rtu.Slave(1).SetHolding(0, value);
        WaitForWholePass(p);
    }

    void WaitForWholePass(Process& p) {
        const int started = p.CountOutput("Periodically calling time");
        ASSERT_TRUE(p.WaitForOutputLine("Periodically calling time", kMustCome, started + 2));
    }

    std::string NextChange() {
        auto m = cap.WaitFor(kChangeTopic);
        return m ? MaskChangeTime(m->payload) : "<none>";
    }

    std::string Change(const char* name, const char* state, const char* value) {
        return std::string("<,\"GW0001\",\"RS485-1\",\"") + name + "\",\"" + state + "\",\"" +
               value + "\",\"<time>\",\"00\",\"00:00:00\",>";
    }
};

TEST_F(PellmarAlarm, RaisesAndClearsWithHysteresisAndAnswersItsOwnPacket) {
    StartPellmar(pellmar);
    WaitForWholePass(pellmar);
    EXPECT_EQ(cap.Count(kChangeTopic), 0u);
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Alarms.txt").value_or(""), "0\n0\n");
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Events.txt").value_or(""), "0,");

    SetValueAndWaitForPass(pellmar, 100);  // exactly U: high alarm
    EXPECT_EQ(NextChange(), Change("Volt", "1", "100"));
    auto packet = cap.WaitFor(kAlarmPacketTopic);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->payload, "<,1,1,1,0,2,>");
    // The packet returns to the poller as an alarm data request: type 2 record
    // of meter 1 carrying both masks.
    auto record = cap.WaitFor(kType2Topic);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(MaskTime(record->payload),
              "1,\"GW0001\",2,0,1,1,\"M1\",1,1,\"\",\"255\",\"40001\",\"3\",\"1\",\"<\",\"40001-1-"
              "64\",\">\","
              "\"<time>\",1,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Alarms.txt").value_or(""), "1\n0\n");
    // Records of other requests carry no masks, not those of the alarm request.
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,5,1,>", 1));
    auto multi = cap.WaitFor(kType0Topic);
    ASSERT_TRUE(multi.has_value());
    EXPECT_NE(multi->payload.find("\",0,0,\"00\",\"00:00:00\","), std::string::npos)
        << multi->payload;

    // Not below U - UH: stays set. The change of the pass after it is the
    // next one out, so the pass at 97 sent none.
    SetValueAndWaitForPass(pellmar, 97);
    SetValueAndWaitForPass(pellmar, 94);
    EXPECT_EQ(NextChange(), Change("Volt", "0", "94"));
    EXPECT_EQ(cap.Count(kChangeTopic), 2u);
    packet = cap.WaitFor(kAlarmPacketTopic);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->payload, "<,1,1,0,0,2,>");

    SetValueAndWaitForPass(pellmar, 10);  // exactly L: low alarm
    EXPECT_EQ(NextChange(), Change("Volt", "1", "10"));
    SetValueAndWaitForPass(pellmar, 15);  // not above L + LH: none, as at 97
    SetValueAndWaitForPass(pellmar, 16);
    EXPECT_EQ(NextChange(), Change("Volt", "0", "16"));
    EXPECT_EQ(cap.Count(kChangeTopic), 4u);

    // A coil change is an event for one pass: set, then reset; only the set
    // sends a packet, of kind 3.
    cap.Clear();
    rtu.Slave(1).SetCoil(5, true);
    WaitForWholePass(pellmar);
    EXPECT_EQ(NextChange(), Change("Brk", "1", "1"));
    packet = cap.WaitFor(kAlarmPacketTopic);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->payload, "<,1,1,0,1,3,>");
    EXPECT_EQ(NextChange(), Change("Brk", "0", "1"));
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Events.txt").value_or(""), "1,");
    // Every alarm-pass request used the bus alone: no frame was ever garbled.
    EXPECT_EQ(rtu.BadFrames(), 0);
}

// The packet carries the configured register marks, whatever they are: with
// "[" and "]" the pass's own packet still comes back as an alarm request, as
// does one published by hand, each answered by a type 2 record with both masks.
TEST_F(PellmarAlarm, PacketWithOtherMarksComesBackAsAType2Record) {
    SetFixed("Registerstartmark", "\"[\"");
    SetFixed("Registerendmark", "\"]\"");
    StartPellmar(pellmar);
    SetValueAndWaitForPass(pellmar, 150);
    auto packet = cap.WaitFor(kAlarmPacketTopic);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->payload, "[,1,1,1,0,2,]");
    auto record = cap.WaitFor(kType2Topic);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(MaskTime(record->payload),
              "1,\"GW0001\",2,0,1,1,\"M1\",1,1,\"\",\"255\",\"40001\",\"3\",\"1\",\"[\",\"40001-1-"
              "96\",\"]\",\"<time>\",1,0,\"00\",\"00:00:00\",");
    ASSERT_TRUE(cap.Publish(kAlarmPacketTopic, "[,2,1,5,0,2,]", 1));
    ASSERT_TRUE(cap.WaitForCount(kType2Topic, 2));
    EXPECT_EQ(MaskTime(cap.Messages(kType2Topic)[1].payload),
              "2,\"GW0001\",2,0,1,2,\"M2\",1,2,\"\",\"255\",\"40001\",\"3\",\"1\",\"[\",\"40001-1-"
              "0\",\"]\",\"<time>\",5,0,\"00\",\"00:00:00\",");
    EXPECT_EQ(pellmar.CountOutput("AppDataMultiReqAlarm refused"), 0);
}

TEST_F(PellmarAlarm, StoredMasksHoldAcrossARestart) {
    StartPellmar(pellmar);
    SetValueAndWaitForPass(pellmar, 150);
    ASSERT_EQ(NextChange(), Change("Volt", "1", "150"));
    ASSERT_TRUE(cap.WaitFor(kAlarmPacketTopic).has_value());
    ASSERT_EQ(root.Read(std::string(kConfigDir) + "Alarms.txt").value_or(""), "1\n0\n");
    pellmar.Stop();

    // Still outside the band after the restart: the set is reported again as a
    // change, but no packet goes out, since the mask equals the stored one:
    // the packet of the clear that follows is the first one out.
    cap.Clear();
    Process again;
    StartPellmar(again);
    WaitForWholePass(again);
    EXPECT_EQ(NextChange(), Change("Volt", "1", "150"));
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Alarms.txt").value_or(""), "1\n0\n");
    SetValueAndWaitForPass(again, 50);
    EXPECT_EQ(NextChange(), Change("Volt", "0", "50"));
    auto packet = cap.WaitFor(kAlarmPacketTopic);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->payload, "<,1,1,0,0,2,>");
    EXPECT_EQ(cap.Count(kAlarmPacketTopic), 1u);
    EXPECT_EQ(root.Read(std::string(kConfigDir) + "Alarms.txt").value_or(""), "0\n0\n");
}

// The alarm pass and the own-timer reads on the main thread and the requests
// on the worker thread take turns on the line: every frame arrives whole,
// every meter answers, and every record has its own type, meter and id.
TEST_F(PellmarAlarm, PassOwnTimerAndRequestsShareTheLine) {
    SetFixed("DisableVendrik", "1");
    root.SetConfigValue(board::kDataSourcesCfg, "EMeterRS485Line1DataSourcePerPublishInterval", "1",
                        true);
    rtu.Slave(1).SetHolding(0, 150);  // the alarm sets: its packet comes back as a request
    rtu.Slave(2).SetHolding(0, 0x22);
    rtu.SetResponseDelay(30);  // wide windows for two masters to collide in
    StartPellmar(pellmar);
    for (int id = 100; id < 110; ++id) {
        ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12," + std::to_string(id) + ",1,2,>", 1));
    }
    ASSERT_TRUE(cap.WaitForCount(kType1Topic, 10));
    // Writes to meter 2 on request, one after the other over a few seconds,
    // while the main thread's pass and own-timer reads keep using the line.
    constexpr int kWrites = 20;
    for (int n = 1; n <= kWrites; ++n) {
        char write[64];
        std::snprintf(write, sizeof write, "<,%d,1,2,6,40011,1,%X>", 200 + n, n);
        ASSERT_TRUE(cap.Publish(kWriteReqTopic, write, 1));
        ASSERT_TRUE(WaitUntil([&] {
            return pellmar.CountOutput("Register 10 value: ") +
                       pellmar.CountOutput("Write register failed") >=
                   n;
        }));
    }
    EXPECT_EQ(rtu.Slave(2).Holding(10), kWrites);
    ASSERT_TRUE(cap.WaitForCount(kType2Topic, 1));
    WaitForWholePass(pellmar);
    const auto type1 = cap.Messages(kType1Topic);
    for (size_t i = 0; i < type1.size(); ++i) {
        EXPECT_EQ(type1[i].payload.rfind("2,\"GW0001\",1," + std::to_string(100 + i) + ",1,2,", 0),
                  0u)
            << type1[i].payload;
        EXPECT_NE(type1[i].payload.find("\"40001-1-22\""), std::string::npos) << type1[i].payload;
    }
    for (const auto& m : cap.Messages(kType0Topic)) {
        EXPECT_NE(m.payload.find(",\"GW0001\",0,"), std::string::npos) << m.payload;
        EXPECT_NE(m.payload.find("\"255\""), std::string::npos) << m.payload;
    }
    for (const auto& m : cap.Messages(kType2Topic)) {
        EXPECT_EQ(m.payload.rfind("1,\"GW0001\",2,", 0), 0u) << m.payload;
        EXPECT_NE(m.payload.find("\"40001-1-96\""), std::string::npos) << m.payload;
    }
    EXPECT_GE(cap.Count(kType0Topic), 2u);
    // Not one try failed: no master ever read another one's answer.
    EXPECT_EQ(pellmar.CountOutput("Fail to read energy meter registers"), 0);
    EXPECT_EQ(pellmar.CountOutput("Write register failed"), 0);
    EXPECT_EQ(pellmar.CountOutput("Failed to write to energy meter"), 0);
    EXPECT_EQ(pellmar.CountOutput(":-1\n"), 0);
    EXPECT_EQ(rtu.BadFrames(), 0);
}

TEST_F(PellmarAlarm, UnreachableMeterLogsComFailOnceThenSuccess) {
    // Meter 2 of the pass is a TCP meter on a port nobody serves.
    WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, kDefinitions},
                  {2, 2, 2, 1599, {{40001, 1, 3}}, "NumberOfAlarms_2 = 0;\n"}},
                 {}, 1);
    StartPellmar(pellmar);
    WaitForWholePass(pellmar);
    WaitForWholePass(pellmar);
    const std::string log = root.Read(board::kPellmarComStatusLog).value_or("");
    EXPECT_NE(log.find("]:COM Fail - Meter 2 \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("COM Fail - Meter 2 "), log.rfind("COM Fail - Meter 2 "));
    EXPECT_EQ(log.find("Meter 1"), std::string::npos);
    ModbusTcpSim late;
    ASSERT_TRUE(late.Start(1599));
    WaitForWholePass(pellmar);
    EXPECT_NE(root.Read(board::kPellmarComStatusLog).value_or("").find("COM Success - Meter 2 "),
              std::string::npos);
    pellmar.Stop();
}

}  // namespace
}  // namespace pellmar_it
