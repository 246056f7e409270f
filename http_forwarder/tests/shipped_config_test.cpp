// The configuration tree shipped in config/: the forwarder's topics meet the
// collector's (which numbers the same topics differently), and every JSON
// field list names fields its source knows.
#include <gtest/gtest.h>

#include "common/config_reader.h"
#include "forwarding/json_config.h"
#include "http_forwarder/quenby_config.h"

namespace gw::http {
namespace {

const std::string kConfig = GW_CONFIG_DIR;

// A missing key is recorded as a failure without stopping the test, and the empty string comes
// back, so the remaining topics are still compared.
std::string Topic(const ConfigReader& file, const std::string& key) {
    std::string value;
    EXPECT_TRUE(file.String(key, &value)) << key;
    return value;
}

// What one side publishes the other must subscribe to, in both directions. For RS485 the
// forwarder's SubscribeTopic2 has to equal the collector's HTTPSendPublishTopic4, and the
// acknowledgement goes back from the forwarder's HTTPSendPublishTopic1 to the collector's
// SubscribeTopic14.
TEST(ShippedConfig, ForwarderTopicsMeetTheCollectors) {
    ConfigReader quenby;
    ConfigReader collector;
    ASSERT_TRUE(
        quenby.Load(kConfig + "/root/QuenbyAppComponent/etc/Config/QuenbyMosquittoClient.cfg"));
    ASSERT_TRUE(collector.Load(kConfig + "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg"));
    // source: forwarder subscribe slot and ack slot; collector DbPacket slot
    // (HTTPSendPublishTopic<n>) and acknowledgement slot (SubscribeTopic<n>).
    struct Wiring {
        const char* source;
        int quenby_subscribe;
        int quenby_ack;
        int collector_packet;
        int collector_ack;
    };
    const Wiring wiring[] = {
        {"RS485", 2, 1, 4, 14},       {"RS232", 3, 2, 5, 15}, {"DIO", 4, 3, 2, 12},
        {"TEMPERATURE", 5, 4, 3, 13}, {"AIO", 6, 5, 1, 11},   {"SNMP", 7, 6, 7, 17},
    };
    for (const Wiring& w : wiring) {
        SCOPED_TRACE(w.source);
        const std::string packet =
            Topic(quenby, "SubscribeTopic" + std::to_string(w.quenby_subscribe));
        // Two empty topics would compare equal, so an unset pair is caught here first.
        EXPECT_FALSE(packet.empty());
        EXPECT_EQ(packet,
                  Topic(collector, "HTTPSendPublishTopic" + std::to_string(w.collector_packet)));
        const std::string ack =
            Topic(quenby, "HTTPSendPublishTopic" + std::to_string(w.quenby_ack));
        EXPECT_FALSE(ack.empty());
        EXPECT_EQ(ack, Topic(collector, "SubscribeTopic" + std::to_string(w.collector_ack)));
    }
}

TEST(ShippedConfig, FieldListsNameKnownFields) {
    const std::string dir = kConfig + "/root/JSONParametersAppComponent/etc/Config/";
    // The names are parts of file names; the temperature source's files are called RTD.
    const std::pair<Source, const char*> files[] = {
        {Source::kAIO, "AIO"},     {Source::kDIO, "DIO"},     {Source::kTemperature, "RTD"},
        {Source::kRS485, "RS485"}, {Source::kRS232, "RS232"}, {Source::kSNMP, "SNMP"},
    };
    for (const auto& [source, name] : files) {
        SCOPED_TRACE(name);
        JsonSourceConfig layout;
        layout.InputCount = kMaxInputs;
        ASSERT_EQ(ReadSourceKeyFile(layout, source, dir + "JsonKeyParameters" + name + ".cfg"), 0);
        // A list that yields no entries would skip the loop below and pass without checking
        // anything, hence the demand for more than 0.
        ASSERT_GT(
            ReadSourceIndexFile(layout, source, dir + "JsonKeyParameters" + name + "Index.cfg"),
            0u);
        const std::string prefix = ValuePrefix(source);
        for (const std::string& entry : layout.FieldList) {
            // rfind with position 0 tests whether the entry starts with the prefix. An empty
            // prefix would match every entry and skip them all, so it is ruled out first.
            const bool value_entry = !prefix.empty() && entry.rfind(prefix, 0) == 0;
            if (value_entry) {
                continue;
            }
            // An empty result means the source doesn't know the field, while "NA" means it is
            // known but has no member name; either fails.
            EXPECT_NE(layout.Key(entry), "") << entry;
            EXPECT_NE(layout.Key(entry), "NA") << entry << " has no member name";
        }
    }
}

}  // namespace
}  // namespace gw::http
