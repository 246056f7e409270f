// The rule engine (Wendle) against a real broker: input events of every kind,
// well-formed and not, give exactly the relay commands the shipped rules ask
// for, on the command processor's topic, with the configured pause.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/integration/wendle_rig.h"

using namespace std::chrono_literals;

namespace wendle {
namespace {

using namespace gwtest;

std::string DI(const std::string& device, int n, const std::string& value) {
    return "\"<\",\"" + device + "\",\"DI\",\"DI" + std::to_string(n) + "\"," + value +
           ",\"01/02/2024 10:00:00\",\">\"" + std::string(1, '\0');
}
std::string Analog(const char* type, const char* name, const char* value) {
    return std::string("\"<\",\"GW0001\",\"") + type + "\",\"" + name + "\",\"" + value +
           "\",\"01/02/2024 10:00:00\",\">\"";
}

TEST_F(WendleRig, EventsGiveTheCommandsOfTheRulesWithTheirPause) {
    ASSERT_EQ(root.SetConfigValue(kGenericCfg, "SendIntervalInSec", "400"), 1);
    StartWendle(wendle, broker);
    struct Case {
        const char* topic;
        std::string payload;
        const char* command;  // nullptr: none
    } cases[] = {
        {kDIOEvent, DI("GW0001", 3, "1"), "<,0,RELAY-2-0,>"},          // DoorAlarm: Alarm
        {kDIOEvent, DI("", 3, "0"), "<,1,RELAY-2-1,>"},                // no device id: Normal
        {kDIOEvent, DI("GW0001", 3, "8"), nullptr},                    // input disabled
        {kDIOEvent, DI("GW0001", 2, "1"), nullptr},                    // no rule for DI2
        {kAIOEvent, Analog("AI", "AI1", "50"), "<,2,RELAY-3-2-30,>"},  // TankLevel: Alarm
        {kAIOEvent, Analog("AI", "AI1", "5"), "<,3,RELAY-4-2-30,>"},   // LowAlarm
        {kAIOEvent, Analog("AI", "AI1", "99.99"), nullptr},            // Failure: relay 255
        {kTemperatureEvent, Analog("TS", "TS1", "50"), "<,4,RELAY-1-4-10-20,>"},
        {kDIOEvent, "garbage", nullptr},
        {"IOCard1/K736/D/DIOEvents", DI("GW0001", 3, "1"), nullptr},  // not the event topic
        {kDIOEvent, DI("GW0001", 3, "9"), "<,5,RELAY-2-1,>"},         // Failure
        {kDIOEvent, DI("GW0001", 3, "1"), "<,6,RELAY-2-0,>"},         // the barrier
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(cap.Publish(c.topic, c.payload, 1));
        if (c.command != nullptr) {
            expected.push_back(c.command);
        }
    }
    // Arrival times, polled.
    std::vector<std::chrono::steady_clock::time_point> at;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const size_t n = cap.Count(kCommand);
            while (at.size() < n) {
                at.push_back(std::chrono::steady_clock::now());
            }
            return n >= expected.size();
        },
        kMustCome, 10ms));
    ASSERT_TRUE(cap.Sync());
    std::vector<std::string> got;
    for (const MqttMessage& m : cap.Messages(kCommand)) {
        got.push_back(m.payload);  // no NUL
    }
    EXPECT_EQ(got, expected);
    // The first command may have come while the events were still being
    // sent: the gaps are measured from the second on.
    for (size_t i = 2; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 330ms) << i;
    }
}

TEST_F(WendleRig, SecondInstanceAndSigterm) {
    StartWendle(wendle, broker);
    Process second;
    ASSERT_TRUE(second.Start("Wendle", {"second"}));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon <second> "));
    ASSERT_TRUE(wendle.Signal(SIGTERM));
    const auto ended = wendle.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    const std::string log = root.Read(kLog).value_or("");
    EXPECT_NE(log.find("Wendle: SIGTERM"), std::string::npos) << log;
    EXPECT_NE(log.find("Wendle Started As Client"), std::string::npos) << log;
}

}  // namespace
}  // namespace wendle
