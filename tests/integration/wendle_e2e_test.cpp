// A rule's whole road: an input change in the GPIO tree is an event of the
// digital I/O service (Kestwin), the rule engine (Wendle) turns it into a
// relay command, the command processor (Ravelle) switches the relay through
// Kestwin, and the relay's value file follows the input.
#include <gtest/gtest.h>

#include "tests/integration/kestwin_rig.h"
#include "tests/integration/ravelle_rig.h"
#include "tests/integration/wendle_rig.h"

namespace {

using namespace gwtest;

class InputThroughTheRules : public kestwin::KestwinRig {
  protected:
    void SetUp() override {
        KestwinRig::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        Start(kestwin);
        ravelle::StartRavelle(ravelle_, broker);
        wendle::StartWendle(wendle_, broker);
    }
    Process ravelle_;
    Process wendle_;
};

// The shipped rule DoorAlarm: DI3 at its alarm level switches relay 2 on,
// back at rest off.
TEST_F(InputThroughTheRules, DoorAlarmSwitchesRelayTwo) {
    ASSERT_EQ(Relay(2).find('0'), 0u);
    ASSERT_TRUE(SetInput(3, '0'));
    EXPECT_EQ(Next(wendle::kCommand), "<,0,RELAY-2-0,>");
    EXPECT_TRUE(WaitUntil([&] { return Relay(2).find('1') == 0; })) << Relay(2);
    ASSERT_TRUE(SetInput(3, '1'));
    EXPECT_EQ(Next(wendle::kCommand), "<,1,RELAY-2-1,>");
    EXPECT_TRUE(WaitUntil([&] { return Relay(2).find('0') == 0; })) << Relay(2);
    EXPECT_EQ(Relay(1).find('0'), 0u);
    EXPECT_EQ(Relay(3).find('0'), 0u);
}

// A DeviceID holding commas and double quotes (the configuration lets it):
// the digital service's event still names DI3 to the rule engine, and the
// relay follows the input.
class DeviceIdWithCommas : public InputThroughTheRules {
  protected:
    void SetUp() override {
        ASSERT_EQ(root.SetConfigValue(board::kFixedPacketCfg, "DeviceID", "\"GW,\\\"7\\\",\""), 1);
        InputThroughTheRules::SetUp();
    }
};

TEST_F(DeviceIdWithCommas, DoorAlarmSwitchesRelayTwo) {
    ASSERT_TRUE(SetInput(3, '0'));
    EXPECT_EQ(Next(wendle::kCommand), "<,0,RELAY-2-0,>");
    EXPECT_TRUE(WaitUntil([&] { return Relay(2).find('1') == 0; })) << Relay(2);
    const std::string event = Next(kestwin::kDIOEvent);
    EXPECT_EQ(event.find("\"<\",\"GW,\"7\",\",\"DI\",\"DI3\","), 0u) << event;
}

}  // namespace
