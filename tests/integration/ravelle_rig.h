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

using namespace gwtest;

inline constexpr const char* kGenericCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleGeneric.cfg";
inline constexpr const char* kTopicsCfg = "/root/RavelleAppComponent/etc/Config/RavelleTopics.cfg";
inline constexpr const char* kDbCtrlCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleDatabaseCtrl.cfg";
inline constexpr const char* kDb = "/velm/disk/AppData/K718/Ravelle/Db/Ravelle.db";
inline constexpr const char* kLog = "/tmp/Log/RavelleApp/RavelleLog.txt";
// Where the stand-ins of the board's scripts and reboot record their runs.
inline constexpr const char* kBoardActions = "/tmp/BoardActions.txt";
inline constexpr const char* kReboot = "/sbin/reboot";
inline constexpr const char* kPowerRecycle = "/root/Pimbro/script/Mossbeck.sh";
inline constexpr const char* kSimSwitch = "/root/Cabrisk/script/Tolvane.sh";

// Topics of the shipped RavelleTopics.cfg.
inline constexpr const char* kEreqCommand = "IOCard1/K736/EREQ/Command";
inline constexpr const char* kIreqCommand = "IOCard1/K736/IREQ/Command";
inline constexpr const char* kEreqResponse = "IOCard1/K736/EREQ/CommandResponse";
inline constexpr const char* kIreqResponse = "IOCard1/K736/IREQ/CommandResponse";
inline constexpr const char* kEreqControl = "IOCard1/K736/EREQ/DIOControlData";
inline constexpr const char* kIreqControl = "IOCard1/K736/IREQ/DIOControlData";
inline constexpr int kSubscribeTopics = 2;
// A subscribed topic that is not a command topic (the log test adds it).
inline constexpr const char* kOtherTopic = "IOCard1/K736/C/Other";

// Refuses (a fatal failure) unless GATEWAY_ROOT names a directory, then
// starts Ravelle and waits until the broker has acknowledged its
// subscriptions and its relay engine runs.
inline void StartRavelle(Process& p, const Broker& broker, int topics = kSubscribeTopics) {
    const char* root = std::getenv("GATEWAY_ROOT");
    ASSERT_TRUE(root != nullptr && root[0] != '\0' && std::string(root) != "/")
        << "Ravelle starts the board's reboot and SIM switch: never without GATEWAY_ROOT";
    ASSERT_TRUE(RequireProgram("Ravelle"));
    const int before = CountOccurrences(broker.Log(), "Sending SUBACK to Ravelle/");
    ASSERT_TRUE(p.Start("Ravelle"));
    ASSERT_TRUE(WaitUntil([&] {
        return !p.Running() ||
               CountOccurrences(broker.Log(), "Sending SUBACK to Ravelle/") >= before + topics;
    })) << broker.Log();
    ASSERT_TRUE(p.WaitForOutputLine("Before Handler RavelleDBData.ui16_RecordNumber"));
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
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(root.Write(
            kReboot, "#!/bin/sh\necho \"$0 $*\" >> \"$GATEWAY_ROOT/tmp/BoardActions.txt\"\n",
            0755));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(topic::kAllLocal, 1));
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
    std::vector<MqttMessage> Published() const {
        std::vector<MqttMessage> out;
        for (const MqttMessage& m : cap.Messages(topic::kAllLocal)) {
            if (m.topic != kEreqCommand && m.topic != kIreqCommand && m.topic != kOtherTopic)
                out.push_back(m);
        }
        return out;
    }

    std::string Sql(const std::string& sql) { return SqliteRows(root.Path(kDb), sql); }
    std::string Rows() {
        return Sql("select RecordNumber, Record, Status from Ravelle_table order by RecordNumber");
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    Process ravelle;
};

// Arrival times of the messages on `filter`, polled until `count` have come.
struct TimedMessage {
    std::string payload;
    double at = 0;  // seconds since the collection began
};
inline std::vector<TimedMessage> CollectTimed(MqttCapture& cap, const std::string& filter,
                                              size_t count, milliseconds bound = kMustCome) {
    std::vector<TimedMessage> out;
    const auto start = std::chrono::steady_clock::now();
    const size_t before = cap.Count(filter);
    WaitUntil(
        [&] {
            const auto messages = cap.Messages(filter);
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (size_t i = before + out.size(); i < messages.size(); ++i)
                out.push_back({messages[i].payload, now});
            return out.size() >= count;
        },
        bound, milliseconds(10));
    return out;
}

}  // namespace ravelle
