// The HTTP forwarder's integration rig: a root tree laid from config/, a real
// broker, a capture client on the acknowledgement topics, a real local HTTP
// server, and the built Quenby.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>

#include "common/number_parse.h"
#include "tests/support/gwtest.h"
#include "tests/support/http_server.h"

namespace quenbytest {

// The forwarder's names for the board's paths.
const char* const kServerCfg = gwtest::board::kQuenbyServerCfg;
const char* const kFixedPacketCfg = gwtest::board::kFixedPacketCfg;
const char* const kSourcesCfg = gwtest::board::kDataSourcesCfg;
const char* const kLineOneCfg = gwtest::board::kLine1DevicesCfg;
const char* const kLogFile = gwtest::board::kQuenbyLog;

// One record source: where its DbPacket goes and where its acknowledgement
// comes back, as the shipped QuenbyMosquittoClient.cfg wires them.
struct SourceTopics {
    const char* name;
    const char* packet_topic;
    const char* ack_topic;
};

inline const SourceTopics kRS485{"RS485", gwtest::topic::kRS485DbPacket,
                                 gwtest::topic::kRS485SendStatus};
inline const SourceTopics kRS232{"RS232", gwtest::topic::kRS232DbPacket,
                                 gwtest::topic::kRS232SendStatus};
inline const SourceTopics kDIO{"DIO", gwtest::topic::kDIODbPacket, gwtest::topic::kDIOSendStatus};
inline const SourceTopics kTemperature{"TEMPERATURE", gwtest::topic::kTemperatureDbPacket,
                                       gwtest::topic::kTemperatureSendStatus};
inline const SourceTopics kAIO{"AIO", gwtest::topic::kAIODbPacket, gwtest::topic::kAIOSendStatus};
inline const SourceTopics kSNMP{"SNMP", gwtest::topic::kSNMPDbPacket,
                                gwtest::topic::kSNMPSendStatus};

// The acknowledgement "<,<read time>,<number>,<status>,dd/mm/yyyy HH:MM:SS,>"
// followed by its NUL byte; returns the handled time, or "" when the payload
// is not that acknowledgement.
inline std::string AckTime(const std::string& payload, const std::string& read_time, int number,
                           int status) {
    const std::string head =
        "<," + read_time + "," + std::to_string(number) + "," + std::to_string(status) + ",";
    static const std::regex tail("^(\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}),>$");
    if (payload.size() < head.size() + 1 || payload.back() != '\0' ||
        payload.compare(0, head.size(), head) != 0) {
        return "";
    }
    std::smatch match;
    const std::string rest = payload.substr(head.size(), payload.size() - head.size() - 1);
    return std::regex_match(rest, match, tail) ? match[1].str() : "";
}

// A digital-input DbPacket as the collector publishes it (without a NUL):
// row `number`, read at kRowReadTime; its document carries
// "\"record_number\":<number>,".
inline const char* const kRowReadTime = "2024-03-01 10:15:00";
inline std::string DioRow(int number) {
    return "<,SITE0001," + std::string(kRowReadTime) + "," + std::to_string(number) +
           ",9,1.0_2.0,1-0-1-1,0,>";
}
inline bool PostsRow(const gwtest::HttpRequest& request, int number) {
    return request.body.find("\"record_number\":" + std::to_string(number) + ",") !=
           std::string::npos;
}

// The rows read at kRowReadTime that `acks` answer, each with the status of
// its last acknowledgement; a message that is no such acknowledgement is a
// test failure.
inline std::map<int, int> AnsweredRows(const std::vector<gwtest::MqttMessage>& acks) {
    std::map<int, int> rows;
    for (const gwtest::MqttMessage& ack : acks) {
        // "<,<read time>,<number>,<status>,<time>,>"
        const size_t number_at = ack.payload.find(',', 2) + 1;
        const int number = gw::StrToLong32(ack.payload.c_str() + number_at, nullptr, 10);
        const size_t status_at = ack.payload.find(',', number_at) + 1;
        const int status = gw::StrToLong32(ack.payload.c_str() + status_at, nullptr, 10);
        if (AckTime(ack.payload, kRowReadTime, number, status).empty()) {
            ADD_FAILURE() << "not an acknowledgement: " << ack.payload;
            continue;
        }
        rows[number] = status;
    }
    return rows;
}

class QuenbyRig : public ::testing::Test {
  protected:
    QuenbyRig() = default;
    // A rig whose broker runs with `broker_options` (e.g. a larger queue per
    // client).
    explicit QuenbyRig(gwtest::Broker::Options broker_options)
        : broker(std::move(broker_options)) {}

    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(capture.Connect());
        ASSERT_TRUE(capture.Subscribe(gwtest::topic::kDbPacketsAndAcks, 2));
        ASSERT_TRUE(root.Write(gwtest::board::kNetworkStatus, "1\n"));
        SetServerUrl(server.Url("/gateway/records"));
        Set(kServerCfg, "ServerDNSLookupTime", "3");
        Set(kServerCfg, "ServerMaximumTransferTimeout", "2");
        // JSON documents of all six sources: the forwarder reads the JSON
        // layouts of the source positions below NoOfSources (SNMP is 6).
        Set(kFixedPacketCfg, "EnableJSON", "1");
        Set(kSourcesCfg, "NoOfSources", "7");
        // The input counts and enable flags of the I/O services.
        ASSERT_TRUE(root.Write(gwtest::board::kTamselWebCfg,
                               "NoOfAInput = 2;\nAInput1Enable = 1;\nAInput2Enable = 1;\n"));
        ASSERT_TRUE(root.Write(gwtest::board::kKestwinParametersCfg, "NoOfDInput = 4;\n"));
        ASSERT_TRUE(root.Write(gwtest::board::kKestwinCfg,
                               "DInput1Enable = 1;\nDInput2Enable = 1;\nDInput3Enable = 1;\n"
                               "DInput4Enable = 0;\n"));
        ASSERT_TRUE(
            root.Write(gwtest::board::kOvestaParametersCfg, "NoOfTemperatureSensors = 2;\n"));
        // Register maps of meter 1 on line 1: a voltage word and a power float.
        Set(kLineOneCfg, "NumberOfRegisterMaps_1", "2");
        Set(kLineOneCfg, "Key_1_1", "\"voltage\"");
        Set(kLineOneCfg, "SelectRegister_1_1", "40001");
        Set(kLineOneCfg, "RegisterCount_1_1", "1");
        Set(kLineOneCfg, "DataType_1_1", "3");
        Set(kLineOneCfg, "Key_1_2", "\"power\"");
        Set(kLineOneCfg, "SelectRegister_1_2", "40003");
        Set(kLineOneCfg, "RegisterCount_1_2", "2");
        Set(kLineOneCfg, "DataType_1_2", "1");
    }

    void Set(const char* file, const char* key, const std::string& value) {
        ASSERT_GE(root.SetConfigValue(file, key, value, true), 1) << file << " " << key;
    }
    void SetServerUrl(const std::string& url) {
        Set(kServerCfg, "HTTPServerURL", "\"" + url + "\"");
    }

    // Starts Quenby and waits until it has subscribed its topics.
    void StartQuenby() {
        ASSERT_TRUE(quenby.Start("Quenby"));
        ASSERT_TRUE(gwtest::WaitReady(quenby)) << quenby.Stdout().substr(0, 2000);
    }

    // Publishes a DbPacket (without a NUL, as the collector does) and waits
    // for its acknowledgement.
    std::optional<gwtest::MqttMessage> Forward(const SourceTopics& source,
                                               const std::string& packet) {
        const size_t before = capture.Count(source.ack_topic);
        if (!capture.Publish(source.packet_topic, packet, 2)) {
            return std::nullopt;
        }
        if (!capture.WaitForCount(source.ack_topic, before + 1)) {
            return std::nullopt;
        }
        return capture.Messages(source.ack_topic).back();
    }

    // Waits until the broker has received `count` PUBACKs from the forwarder
    // in all: the DbPackets it counts delivered. A DbPacket whose PUBACK has
    // not left when the forwarder stops is handed over again at its next
    // start.
    bool WaitForwarderReleased(int count) {
        return gwtest::WaitUntil([&] {
            const std::string log = broker.Log();
            int found = 0;
            for (size_t at = log.find("Received PUBACK from QuenbyApp/"); at != std::string::npos;
                 at = log.find("Received PUBACK from QuenbyApp/", at + 1)) {
                ++found;
            }
            return found >= count;
        });
    }

    gwtest::TempRoot root;
    gwtest::Broker broker;
    gwtest::HttpServer server;
    gwtest::MqttCapture capture;
    gwtest::Process quenby;
};

}  // namespace quenbytest
