// What the command processor's integration tests share: a root tree with the
// shipped configuration, the command log's disk, a recording stand-in at
// sbin/reboot (the board scripts' stand-ins ship in config/), a broker, a
// capture client on every local topic, and Ravelle started and waited for.
// Ravelle runs the board's reboot and SIM switch: it is never started
// without GATEWAY_ROOT.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/gwtest.h"

namespace ravelle {

// The command processor's names for the board's paths and the topics of
// its shipped RavelleTopics.cfg.
inline constexpr const char* kGenericCfg = gwtest::board::kRavelleGenericCfg;
inline constexpr const char* kTopicsCfg = gwtest::board::kRavelleTopicsCfg;
inline constexpr const char* kDbCtrlCfg = gwtest::board::kRavelleDbCtrlCfg;
inline constexpr const char* kDb = gwtest::board::kRavelleDb;
inline constexpr const char* kLog = gwtest::board::kRavelleLog;
inline constexpr const char* kBoardActions = gwtest::board::kBoardActions;
inline constexpr const char* kReboot = gwtest::board::kReboot;
inline constexpr const char* kPowerRecycle = gwtest::board::kPowerRecycle;
inline constexpr const char* kSimSwitch = gwtest::board::kSimSwitch;

inline constexpr const char* kEreqCommand = gwtest::topic::kCommand;
inline constexpr const char* kIreqCommand = gwtest::topic::kIreqCommand;
inline constexpr const char* kEreqResponse = gwtest::topic::kCommandResponse;
inline constexpr const char* kIreqResponse = gwtest::topic::kIreqCommandResponse;
inline constexpr const char* kEreqControl = gwtest::topic::kEreqDIOControlData;
inline constexpr const char* kIreqControl = gwtest::topic::kIreqDIOControlData;
// The meter poller takes reads and writes on its request topics.
inline constexpr const char* kEreqMeterRequest = gwtest::topic::kWriteRequest;
inline constexpr const char* kIreqMeterRequest = gwtest::topic::kReadRequest;
// A subscribed topic that is not a command topic (the log test adds it).
inline constexpr const char* kOtherTopic = "IOCard1/K736/C/Other";

// Waits until Ravelle has its subscriptions acknowledged (one "Subscribed"
// line for each topic it announced on connecting) and its relay engine runs.
// Its client id is the same in every run, so the broker's log cannot tell
// this run's acknowledgements from an earlier one's.
inline bool WaitRavelleReady(gwtest::Process& p) {
    if (!p.WaitForOutputLine("topic_count : "))
        return false;
    const std::string out = p.Stdout();
    const int announced = std::atoi(out.c_str() + out.find("topic_count : ") + 14) -
                          gwtest::CountOccurrences(out, "Skipping empty subscribe topic");
    return (announced <= 0 ||
            p.WaitForOutputLine("Subscribed (mid:", gwtest::kMustCome, announced)) &&
           p.WaitForOutputLine("Before Handler RavelleDBData.ui16_RecordNumber");
}

// Refuses (a fatal failure) unless GATEWAY_ROOT names a directory, then
// starts Ravelle and waits until it is subscribed on the broker and its
// relay engine runs.
inline void StartRavelle(gwtest::Process& p, const gwtest::Broker& /*broker*/) {
    const char* root = std::getenv("GATEWAY_ROOT");
    ASSERT_TRUE(root != nullptr && root[0] != '\0' && std::string(root) != "/")
        << "Ravelle starts the board's reboot and SIM switch: never without GATEWAY_ROOT";
    ASSERT_TRUE(gwtest::RequireProgram("Ravelle"));
    ASSERT_TRUE(p.Start("Ravelle"));
    ASSERT_TRUE(WaitRavelleReady(p)) << p.Name() << " is not ready";
}

// A response's bytes: "<,id,result,YYYY-MM-DD hh:mm:ss,>" and its NUL.
inline bool IsResponse(const std::string& payload, int id, const std::string& result) {
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,>)");
    const std::string head = "<," + std::to_string(id) + "," + result + ",";
    return payload.size() > head.size() + 1 && payload.compare(0, head.size(), head) == 0 &&
           payload.back() == '\0' &&
           std::regex_match(payload.substr(head.size(), payload.size() - head.size() - 1), stamp);
}

inline std::string Nul(const std::string& text) {
    return text + std::string(1, '\0');
}

class RavelleRig : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(root.MakeDirs(gwtest::board::kDiskDir));
        ASSERT_TRUE(root.Write(
            kReboot,
            std::string("#!/bin/sh\necho \"$0 $*\" >> \"$GATEWAY_ROOT") + kBoardActions + "\"\n",
            0755));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(gwtest::topic::kAllLocal, 1));
    }

    void TearDown() override {
        const std::string err = ravelle.Stderr();
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    bool Command(const std::string& payload, const char* topic = kEreqCommand) {
        return cap.Publish(topic, payload, 1);
    }

    // The next response on `topic`, or "<none>".
    std::string Response(const char* topic = kEreqResponse) {
        auto m = cap.WaitFor(topic);
        return m ? m->payload : std::string("<none>");
    }

    // What Ravelle published besides the responses (and the test's own commands).
    std::vector<gwtest::MqttMessage> Published() const {
        std::vector<gwtest::MqttMessage> out;
        for (const gwtest::MqttMessage& m : cap.Messages(gwtest::topic::kAllLocal)) {
            if (m.topic != kEreqCommand && m.topic != kIreqCommand && m.topic != kOtherTopic)
                out.push_back(m);
        }
        return out;
    }

    std::string Sql(const std::string& sql) { return gwtest::SqliteRows(root.Path(kDb), sql); }
    std::string Rows() {
        return Sql("select RecordNumber, Record, Status from Ravelle_table order by RecordNumber");
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::MqttCapture cap;
    gwtest::Process ravelle;
};

// Arrival times of the messages on `filter` after the first `before`,
// polled until `count` have come; those that came before the collection
// began are at 0.
struct TimedMessage {
    std::string payload;
    double at = 0;  // seconds since the collection began
};
inline std::vector<TimedMessage> CollectTimed(gwtest::MqttCapture& cap, const std::string& filter,
                                              size_t count, size_t before,
                                              gwtest::milliseconds bound = gwtest::kMustCome) {
    std::vector<TimedMessage> out;
    const auto start = std::chrono::steady_clock::now();
    gwtest::WaitUntil(
        [&] {
            const auto messages = cap.Messages(filter);
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (size_t i = before + out.size(); i < messages.size(); ++i)
                out.push_back({messages[i].payload, now});
            return out.size() >= count;
        },
        bound, gwtest::milliseconds(10));
    return out;
}

}  // namespace ravelle
