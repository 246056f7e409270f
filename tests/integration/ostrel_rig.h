// The MQTT forwarder's test rig: a temporary root tree with the shipped
// configuration, the board's local broker (127.0.0.1:1883), the server's
// external broker with its TLS listener (localhost:8883, certificates made
// for the test) and the test's own clients on both: `collector` plays the
// record collector and the command processor on the local broker, `server`
// plays the server on the external broker's plain test listener.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>

#include "tests/support/gwtest.h"
#include "tests/support/tls_broker.h"

namespace ostrel_rig {

// The forwarder's names for the board's paths and the topics of the shipped
// configuration.
constexpr const char* kExternalCfg = gwtest::board::kOstrelExternalCfg;
constexpr const char* kExternalTopics = gwtest::board::kOstrelExternalTopics;
constexpr const char* kCertDir = gwtest::board::kOstrelCertDir;
constexpr const char* kFixedPacket = gwtest::board::kFixedPacketCfg;
constexpr const char* kLogFile = gwtest::board::kOstrelLog;
constexpr const char* kPassword = "rig-secret-7Qx";

constexpr const char* kRS485In = gwtest::topic::kRS485DbPacket;
constexpr const char* kRS232In = gwtest::topic::kRS232DbPacket;
constexpr const char* kDIOIn = gwtest::topic::kDIODbPacket;
constexpr const char* kTempIn = gwtest::topic::kTemperatureDbPacket;
constexpr const char* kAIOIn = gwtest::topic::kAIODbPacket;
constexpr const char* kResponseIn = gwtest::topic::kCommandResponse;
constexpr const char* kSNMPIn = gwtest::topic::kSNMPDbPacket;
constexpr const char* kCommandOut = gwtest::topic::kCommand;
constexpr const char* kCommandExt = gwtest::topic::kExternalCommand;
constexpr const char* kResponseExt = gwtest::topic::kExternalCommandResponse;

inline gwtest::TlsBroker::Options PasswordBroker() {
    gwtest::TlsBroker::Options o;
    o.users = {{"gateway", kPassword}};
    o.acl =
        "user gateway\ntopic write Gateway/K736/#\ntopic read Gateway/K736/#\n"
        "user gateway-client\ntopic write Gateway/K736/#\ntopic read Gateway/K736/#\n";
    return o;
}

class OstrelRig : public ::testing::Test {
  protected:
    OstrelRig() = default;
    // A rig whose local broker takes `local_options` (its port stays 1883).
    explicit OstrelRig(gwtest::Broker::Options local_options) : local(std::move(local_options)) {}

    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(MakeTestCertificates(root.Path(kCertDir), &certs));
        ASSERT_TRUE(local.Start());
        ASSERT_TRUE(root.Write(gwtest::board::kNetworkStatus, "1\n"));
        ASSERT_EQ(
            root.SetConfigValue(kExternalCfg, "password", std::string("\"") + kPassword + "\""), 1);
        // Positions of the collector's standard layout.
        const std::string ctrl = gwtest::board::kCorvaneConfigDir;
        for (const auto& [file, key, value] :
             {std::tuple<const char*, const char*, const char*>{
                  "RS485PerDatabaseCtrlConfig.cfg", "EMeterRS485RecordNumberIndex", "3"},
              {"RS485PerDatabaseCtrlConfig.cfg", "EMeterRS485RecordTimeStampIndex", "2"},
              {"RS232PerDatabaseCtrlConfig.cfg", "EMeterRS232RecordNumberIndex", "3"},
              {"RS232PerDatabaseCtrlConfig.cfg", "EMeterRS232RecordTimeStampIndex", "2"}}) {
            if (!root.Exists(ctrl + file)) {
                ASSERT_TRUE(root.Write(ctrl + file, ""));
            }
            ASSERT_GE(root.SetConfigValue(ctrl + file, key, value, true), 1) << key;
        }
        SetFixedPacket(0, 0, 0);
    }

    void TearDown() override {
        if (HasFailure() && external) {
            const std::string log = external->Log();
            std::cerr << "----- external broker log (tail):\n"
                      << (log.size() > 6000 ? log.substr(log.size() - 6000) : log) << "\n";
        }
    }

    // The document switches of FixedPacketConfig.cfg (its other settings,
    // which the acquisition daemons read, are kept).
    void SetFixedPacket(int json, int new_line, int multiblock) {
        const std::pair<const char*, std::string> settings[] = {
            {"EnableJSON", std::to_string(json)},
            {"EnableNewLineCharacter", std::to_string(new_line)},
            {"EnableMQTTCommand", "0"},
            {"BlockSeperatorCharacter", "\";\""},
            {"MultiblockEnable", std::to_string(multiblock)},
            {"MultiBlockEnable", std::to_string(multiblock)},
            {"EnableBoolString", "0"},
            {"BoolTrue", "\"true\""},
            {"BoolFalse", "\"false\""},
            {"EnableCustomChar", "0"},
            {"StartMark", "\"<\""},
            {"EndMark", "\">\""}};
        if (!root.Exists(kFixedPacket)) {
            ASSERT_TRUE(root.Write(kFixedPacket, ""));
        }
        for (const auto& [key, value] : settings)
            ASSERT_GE(root.SetConfigValue(kFixedPacket, key, value, true), 1) << key;
    }

    bool StartExternal(gwtest::TlsBroker::Options options = PasswordBroker()) {
        external = std::make_unique<gwtest::TlsBroker>(certs, options);
        if (!external->Start())
            return false;
        if (!server.Connect())
            return false;
        return server.Subscribe(gwtest::topic::kExternalAll, 2);
    }

    bool ConnectCollector() {
        if (!collector.Connect())
            return false;
        return collector.Subscribe(gwtest::topic::kAllLocal, 2);
    }

    // Starts Ostrel and waits until both clients have subscribed.
    bool StartOstrel() {
        return ostrel.Start("Ostrel", {"OstrelApp"}) &&
               gwtest::WaitReady(ostrel, {nullptr, &local, external.get()});
    }

    std::string Log() const { return root.Read(kLogFile).value_or(""); }

    // Publishes a digital row on the local broker and returns to how many
    // subscribers the broker handed it, the rig's own collector client (which
    // subscribes to everything) included: the broker sends a message to all
    // its subscribers as it takes it, so once the rig's client has it, the
    // deliveries in the broker's log are all there will be.
    int PublishRowAndCountDeliveries() {
        const char* row_topic = gwtest::topic::kDIODbPacket;
        const size_t before = collector.Count(row_topic);
        if (!collector.Publish(row_topic, "<,1,2026-12-17 10:00:00,5,0,1.0,1-0,0,>", 2) ||
            !gwtest::WaitUntil([&] { return collector.Count(row_topic) > before; }))
            return -1;
        const auto deliveries = [&] {
            const std::string log = local.Log();
            const std::string quoted = std::string("'") + row_topic + "'";
            int count = 0;
            for (size_t at = log.find("Sending PUBLISH to"); at != std::string::npos;
                 at = log.find("Sending PUBLISH to", at + 1)) {
                const std::string line = log.substr(at, log.find('\n', at) - at);
                count += line.find(quoted) != std::string::npos ? 1 : 0;
            }
            return count;
        };
        gwtest::WaitUntil([&] { return deliveries() >= 1; });
        return deliveries();
    }

    gwtest::TempRoot root;
    gwtest::TlsCertificates certs;
    gwtest::Broker local;
    std::unique_ptr<gwtest::TlsBroker> external;
    gwtest::MqttCapture collector{"127.0.0.1", 1883};
    gwtest::MqttCapture server{"127.0.0.1", 1884};
    gwtest::Process ostrel;
};

// "<,<read time>,<number>,<status>,dd/mm/yyyy HH:MM:SS,>"
inline bool IsAck(const std::string& payload, const std::string& read_time, int number,
                  int status) {
    const std::string head =
        "<," + read_time + "," + std::to_string(number) + "," + std::to_string(status) + ",";
    if (payload.compare(0, head.size(), head) != 0)
        return false;
    static const std::regex tail(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d,>)");
    return std::regex_match(payload.substr(head.size()), tail);
}

}  // namespace ostrel_rig
