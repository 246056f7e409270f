// What the request scheduler's tests share: the scheduler's view of the
// shipped configuration with short pauses, a broker, a capture client on
// every local topic, local time placed by TZ, and Vendrik started and
// waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tests/integration/io_service_rig.h"
#include "tests/support/gwtest.h"

namespace vendrik {

// The scheduler's names for the board's paths and the request and
// notification topics of the shipped CorvaneMqtt.cfg.
inline constexpr const char* kVelmFixedPacket = gwtest::board::kVelmFixedPacketCfg;
inline constexpr const char* kLog = gwtest::board::kVendrikLog;

inline constexpr const char* kAppDataReq = gwtest::topic::kAppDataReq;
inline constexpr const char* kAlarmReq = gwtest::topic::kAppDataReqAlarm;
inline constexpr const char* kRS485Req = gwtest::topic::kAppDataMultiReq;
inline constexpr const char* kRS232Req = gwtest::topic::kAppDataMultiReqRS232;
inline constexpr const char* kSNMPReq = gwtest::topic::kAppDataMultiReqSNMP;
inline constexpr const char* kDIEventRecord = gwtest::topic::kDIEventCompleteRecord;  // slot 3
inline constexpr const char* kTemperatureAlarm = gwtest::topic::kTemperatureAlarm;    // slot 16
inline constexpr const char* kSNMPAlarm = gwtest::topic::kSNMPAlarmData;              // slot 20

// A message with the wall-clock time it was seen by the test.
struct Seen {
    std::string topic;
    std::string payload;
    int qos = 0;
    std::chrono::system_clock::time_point at;
};

// TZ that makes the local time of day `hh:mm:ss` now (the date may differ):
// local = UTC - offset, offset in whole seconds.
inline std::string TzPlacing(int hour, int minute, int second) {
    const long utc = static_cast<long>(time(nullptr) % 86400);
    const long wanted = hour * 3600L + minute * 60L + second;
    const long offset = ((utc - wanted) % 86400 + 86400) % 86400;
    char tz[64];
    std::snprintf(tz, sizeof tz, "GWT+%ld:%02ld:%02ld", offset / 3600, offset / 60 % 60,
                  offset % 60);
    return tz;
}

// The local seconds of the day of `at` under the TZ of TzPlacing (same offset).
inline long LocalSecondOfDay(const std::string& tz, std::chrono::system_clock::time_point at) {
    int h = 0, m = 0, s = 0;
    std::sscanf(tz.c_str(), "GWT+%d:%d:%d", &h, &m, &s);
    const long offset = h * 3600L + m * 60L + s;
    const long utc = static_cast<long>(std::chrono::system_clock::to_time_t(at) % 86400);
    return ((utc - offset) % 86400 + 86400) % 86400;
}

class VendrikRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(gwtest::RequireProgram("Vendrik"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 2));
        Set(gwtest::board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        Set(gwtest::board::kCorvaneGenericCfg, "IntervalBetweenEachAppDataReq", "300");
        Set(gwtest::board::kDataSourcesCfg, "NoOfSNMPDevicesInLine1", "2");
    }

    void TearDown() override {
        const std::string err = vendrik.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    // Starts Vendrik (with `tz` when given) and waits until the broker has
    // acknowledged its subscriptions and its clock runs.
    void Start(gwtest::Process& p, const std::string& tz = "") {
        gwtest::Process::Options options;
        if (!tz.empty()) {
            options.env["TZ"] = tz;
        }
        ASSERT_TRUE(p.Start("Vendrik", {}, options));
        ASSERT_TRUE(gwtest::WaitReady(p, {nullptr, &broker})) << broker.Log();
        ASSERT_TRUE(p.Running());
    }

    // The requests seen on the scheduler's request topics, polled (10 ms
    // steps) until `count` have come.
    std::vector<Seen> Requests(size_t count) {
        gwtest::WaitUntil(
            [&] {
                Poll();
                return seen_.size() >= count;
            },
            gwtest::kMustCome, gwtest::milliseconds(10));
        return seen_;
    }
    void Poll() {
        const auto messages = cap.Messages(gwtest::topic::kAllLocal);
        const auto now = std::chrono::system_clock::now();
        for (size_t i = polled_; i < messages.size(); ++i) {
            const gwtest::MqttMessage& m = messages[i];
            if (m.topic == kAppDataReq || m.topic == kRS485Req || m.topic == kRS232Req ||
                m.topic == kSNMPReq || m.topic == kAlarmReq) {
                seen_.push_back({m.topic, m.payload, m.qos, now});
            }
        }
        polled_ = messages.size();
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::Process vendrik;

  private:
    size_t polled_ = 0;
    std::vector<Seen> seen_;
};

}  // namespace vendrik
