// What the rule engine's tests share: the shipped rules, a broker, a capture
// client on every local topic, and Wendle started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gwtest.h"

namespace wendle {

// The rule engine's names for the board's paths and the topics of its
// shipped WendleAppTopics.cfg: the events it takes and the command
// processor's topic it sends relay commands to.
inline constexpr const char* kGenericCfg = gwtest::board::kWendleGenericCfg;
inline constexpr const char* kTopicsCfg = "/root/WendleAppComponent/etc/Config/WendleAppTopics.cfg";
inline constexpr const char* kInputCfg = "/root/WendleAppComponent/etc/Config/Wendle.cfg";
inline constexpr const char* kEventsCfg =
    "/root/WendleAppComponent/etc/Config/WendleSensorEventsActions.cfg";
inline constexpr const char* kLog = gwtest::board::kWendleLog;

inline constexpr const char* kDIOEvent = gwtest::topic::kDIOEvent;
inline constexpr const char* kAIOEvent = gwtest::topic::kAIOEvent;
inline constexpr const char* kTemperatureEvent = gwtest::topic::kTemperatureEvent;
inline constexpr const char* kCommand = gwtest::topic::kIreqCommand;

// A digital input event as the digital I/O service sends it (value bare,
// with its terminating zero byte).
inline std::string DI(const std::string& device, int n, const std::string& value) {
    return "\"<\",\"" + device + "\",\"DI\",\"DI" + std::to_string(n) + "\"," + value +
           ",\"01/02/2024 10:00:00\",\">\"" + std::string(1, '\0');
}

// An analog or temperature event as the analog service sends it (value quoted).
inline std::string Analog(const std::string& type, const std::string& name,
                          const std::string& value) {
    return "\"<\",\"GW0001\",\"" + type + "\",\"" + name + "\",\"" + value +
           "\",\"01/02/2024 10:00:00\",\">\"";
}

// Starts Wendle and waits until it has subscribed and ended its start-up pause.
inline void StartWendle(gwtest::Process& p, const gwtest::Broker& broker) {
    ASSERT_TRUE(gwtest::RequireProgram("Wendle"));
    ASSERT_TRUE(p.Start("Wendle"));
    ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker})) << broker.Log();
}

class WendleRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 1));
    }
    void TearDown() override {
        const std::string err = wendle.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::Process wendle;
};

}  // namespace wendle
