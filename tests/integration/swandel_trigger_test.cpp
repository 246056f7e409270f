// Swandel against simulated RTU devices on RS485 line 1: the change record
// of the low four bits of the last register, FAIL after a failed poll, the
// line shared with the meter poller under the line lock, and the process
// rules.
#include "tests/integration/swandel_rig.h"

namespace swandel {
namespace {

using namespace gwtest;

TEST_F(SwandelRig, ChangeOfTheLowFourBitsGivesTheExactChangeRecord) {
    struct Case {
        int function_code;  // 3: holding registers, 4: input registers
        const char* first;  // the record text of 0x001B
        const char* bit3;   // the record text of 0x0F03
    };
    // The register kind not read holds a block of another state, so a read
    // of the wrong kind shows in the record.
    const std::vector<uint16_t> decoy = {0x5555, 0x0006};
    for (const Case& c : {Case{3, "1B-", "F03-"}, Case{4, "0x1B", "0xF03"}}) {
        SCOPED_TRACE("function code " + std::to_string(c.function_code));
        ASSERT_EQ(root.SetConfigValue(board::kLine1DevicesCfg, "FunctionalCode_1",
                                      std::to_string(c.function_code)),
                  1);
        const auto set = [&](const std::vector<uint16_t>& block) {
            if (c.function_code == 3) {
                rtu.Slave(1).SetInput(0, decoy);
                rtu.Slave(1).SetHolding(0, block);
            } else {
                rtu.Slave(1).SetHolding(0, decoy);
                rtu.Slave(1).SetInput(0, block);
            }
        };
        set({0x7777, 0x001B});
        cap.Clear();
        Process p;
        Start(p);
        // The first poll: state B differs from the state 0 of the start.
        EXPECT_EQ(cap.WaitFor(kChangeTopic).value_or(MqttMessage{}).payload,
                  std::string("<,1,1,\"") + c.first + "\",>");
        // Upper bits alone (and the other register) change nothing.
        set({0x0001, 0x0F0B});
        ASSERT_TRUE(WaitPolls(2));
        // Bit 3 alone: state B becomes 3.
        set({0x0001, 0x0F03});
        EXPECT_EQ(cap.WaitFor(kChangeTopic).value_or(MqttMessage{}).payload,
                  std::string("<,1,1,\"") + c.bit3 + "\",>");
        ASSERT_TRUE(cap.Sync());
        EXPECT_EQ(cap.Count(kChangeTopic), 2u);
        EXPECT_EQ(cap.Count("IOCard1/K736/E/#"), 2u);
        const auto log = root.Read(kLog);
        ASSERT_TRUE(log.has_value());
        EXPECT_NE(log->find(std::string("]:<,1,1,\"") + c.bit3 + "\",>"), std::string::npos)
            << *log;
        p.Stop();
        EXPECT_EQ(p.Stderr().find("runtime error:"), std::string::npos) << p.Stderr();
        EXPECT_EQ(p.Stderr().find("ERROR: AddressSanitizer"), std::string::npos) << p.Stderr();
    }
}

TEST_F(SwandelRig, EveryFailedPollGivesFailAndAComebackWithTheOldStateNothing) {
    rtu.Slave(1).SetHolding(0, {0x0000, 0x0002});
    Start(swandel);
    EXPECT_EQ(cap.WaitFor(kChangeTopic).value_or(MqttMessage{}).payload, "<,1,1,\"2-\",>");
    rtu.Slave(1).SetSilent(true);
    EXPECT_EQ(cap.WaitFor(kChangeTopic).value_or(MqttMessage{}).payload, "<,1,1,\"FAIL\",>");
    EXPECT_EQ(cap.WaitFor(kChangeTopic).value_or(MqttMessage{}).payload, "<,1,1,\"FAIL\",>");
    // Back with the state it had: nothing; then a new state: its record. The
    // reads are counted from here: a poll that failed before the meter came
    // back publishes its FAIL before the next poll reads the meter.
    const int reads = swandel.CountOutput("Return value from meter = 2 registers");
    rtu.Slave(1).SetSilent(false);
    ASSERT_TRUE(WaitUntil(
        [&] { return swandel.CountOutput("Return value from meter = 2 registers") >= reads + 2; }));
    ASSERT_TRUE(cap.Sync());
    const size_t fails = cap.Count(kChangeTopic);
    rtu.Slave(1).SetHolding(1, 0x0004);
    EXPECT_EQ(cap.WaitForMatch(kChangeTopic,
                               [](const MqttMessage& m) { return m.payload != "<,1,1,\"FAIL\",>"; })
                  .value_or(MqttMessage{})
                  .payload,
              "<,1,1,\"4-\",>");
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kChangeTopic), fails + 1);
}

TEST_F(SwandelRig, SecondInstanceExitsAndSigtermEndsWithZero) {
    Start(swandel);
    Process second;
    ASSERT_TRUE(second.Start("Swandel"));
    const auto second_status = second.WaitForExit();
    ASSERT_TRUE(second_status.has_value());
    EXPECT_EQ(second_status->Describe(), "exit 0");
    EXPECT_NE(second.Stdout().find("Client able to connect to Daemon"), std::string::npos);
    ASSERT_TRUE(swandel.Signal(SIGTERM));
    const auto status = swandel.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_NE(swandel.Stdout().find("SwandelApp SIGTERM"), std::string::npos);
}

// The meter poller and the trigger on one half-duplex line: the line lock
// keeps their transactions apart, so no frame of either fails while both
// talk to slow devices at once.
TEST_F(SwandelRig, MeterPollerAndTriggerShareTheLineWithoutALostFrame) {
    ASSERT_TRUE(RequireProgram("Pellmar"));
    const std::string sources = board::kDataSourcesCfg;
    root.SetConfigValue(sources, "EMeterRS485Line1DataSourcePerPublishInterval", "3600", true);
    root.SetConfigValue(sources, "SleepIntervalbetweensuccessiveEnergyMetersInMilliSec", "0", true);
    ASSERT_EQ(
        root.SetConfigValue(board::kPellmarMqttCfg, "MainLoopWaitIntervalInMilliSeconds", "10"), 1);
    rtu.SetResponseDelay(60);
    rtu.Slave(1).SetHolding(0, {0x0001, 0x0001});
    rtu.Slave(2).SetHolding(0, {0x0002, 0x0002});
    Process pellmar;
    ASSERT_TRUE(pellmar.Start("Pellmar"));
    ASSERT_TRUE(WaitReady(pellmar, {&cap}));
    Start(swandel);
    constexpr int kRequests = 12;
    for (int req = 1; req <= kRequests; ++req) {
        ASSERT_TRUE(
            cap.Publish(topic::kAppDataMultiReq, "<,12," + std::to_string(req) + ",1,>", 1));
        ASSERT_TRUE(cap.WaitForCount(topic::kEnergyMeterData, 2u * req));
    }
    for (const MqttMessage& record : cap.Messages(topic::kEnergyMeterData)) {
        EXPECT_EQ(record.payload.find("ERR"), std::string::npos) << record.payload;
    }
    EXPECT_GE(swandel.CountOutput("Periodically calling time = "), 3);
    EXPECT_EQ(swandel.CountOutput("Fail to read energy meter registers"), 0);
    EXPECT_EQ(pellmar.CountOutput("Fail to read energy meter registers"), 0);
    EXPECT_EQ(rtu.BadFrames(), 0);
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kChangeTopic), 1u);  // the first poll's state 1, never FAIL
}

}  // namespace
}  // namespace swandel
