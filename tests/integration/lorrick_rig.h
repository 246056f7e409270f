// What the RS232 poller's integration tests share: a root tree with the
// shipped configuration, a broker, a capture client on every local topic,
// the RS232 port on a socat pty pair, and Lorrick started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/gwtest.h"

namespace lorrick {

// The poller's names for the board's paths and topics.
inline constexpr const char* kDevices = gwtest::board::kRS232DevicesCfg;
inline constexpr const char* kLog = gwtest::board::kLorrickLog;
inline constexpr const char* kSerialPort = gwtest::board::kSerialRS232;
inline constexpr const char* kDeviceEnd = gwtest::board::kSerialRS232Device;
inline constexpr const char* kMultiReq = gwtest::topic::kAppDataMultiReqRS232;
inline constexpr const char* kDataReq = gwtest::topic::kIreqRS232DataRequest;
inline constexpr const char* kAlarmReq = gwtest::topic::kAppDataMultiReqAlarmRS232;
inline constexpr const char* kRecords = gwtest::topic::kRS232Data;
inline constexpr const char* kDataRecords = gwtest::topic::kIreqRS232Data;
inline constexpr const char* kAlarmRecords = gwtest::topic::kRS232AlarmData;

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
        ASSERT_TRUE(gwtest::RequireProgram("Lorrick"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(pty.Start(root.Path(kSerialPort), root.Path(kDeviceEnd)));
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 2));
    }

    void TearDown() override {
        const std::string err = lorrick.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(kDevices, key, value, true), 1) << key;
    }

    // Starts Lorrick and waits until it is subscribed.
    void Start(gwtest::Process& p) {
        ASSERT_TRUE(p.Start("Lorrick"));
        ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker}));
    }

    // The payload of the next message on `topic`, or "<none>".
    std::string Next(const std::string& topic) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::PtyPair pty;
    gwtest::Process lorrick;
};

}  // namespace lorrick
