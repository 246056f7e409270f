// What the RS232 poller's integration tests share: a root tree with the
// shipped configuration, a broker, a capture client on every local topic,
// the RS232 port on a socat pty pair, and Lorrick started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/gwtest.h"

namespace lorrick {

using namespace gwtest;

inline constexpr const char* kDevices = "/root/LorrickComponent/etc/Config/RS232DeviceConfig.cfg";
inline constexpr const char* kSerialPort = "/dev/ttyHSL1";
inline constexpr const char* kDeviceEnd = "/dev/simHSL1";
inline constexpr const char* kMultiReq = "IOCard1/K736/E/AppDataMultiReqRS232";
inline constexpr const char* kDataReq = "IOCard1/K736/IREQ/RS232DataRequest";
inline constexpr const char* kAlarmReq = "IOCard1/K736/E/AppDataMultiReqAlarmRS232";
inline constexpr const char* kRecords = "IOCard1/K736/E/RS232Data";
inline constexpr const char* kDataRecords = "IOCard1/K736/IREQ/RS232Data";
inline constexpr const char* kAlarmRecords = "IOCard1/K736/E/RS232AlarmData";

// The record with its read time (field 17) replaced by "<time>", once that
// field has been checked to be a time stamp.
inline std::string MaskTime(const std::string& record) {
    static const std::regex stamp(
        "\"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\",(\"00\",\"00:00:00\")$");
    return std::regex_replace(record, stamp, "\"<time>\",$1");
}

class LorrickRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Lorrick"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(pty.Start(root.Path(kSerialPort), root.Path(kDeviceEnd)));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe("IOCard1/#", 2));
    }

    void TearDown() override {
        const std::string err = lorrick.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(kDevices, key, value, true), 1) << key;
    }

    // Starts Lorrick and waits until the broker has acknowledged its three
    // subscriptions (it prints no line of its own for them).
    void Start(Process& p) {
        ASSERT_TRUE(p.Start("Lorrick"));
        const std::string suback = "Sending SUBACK to Pellmar1/" + std::to_string(p.Pid());
        ASSERT_TRUE(WaitUntil([&] {
            return !p.Running() || CountOccurrences(broker.Log(), suback) >= 3;
        })) << broker.Log();
        ASSERT_TRUE(p.Running());
    }

    // The payload of the next message on `topic`, or "<none>".
    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    PtyPair pty;
    Process lorrick;
};

}  // namespace lorrick
