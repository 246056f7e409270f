// The scheduler's readers of the collector's files and of the system copy of
// the fixed-packet file; the shipped config/ tree wires every request and
// alarm request to a daemon that subscribes to it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common/config_reader.h"
#include "request_scheduler/vendrik_config.h"

namespace gw::vendrik {
namespace {

// Gives each test its own temporary directory, so files of the same name from different tests
// cannot collide. Write puts a config text there and returns the path to hand to a reader.
class ConfigFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/vendrikcfgXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a reader opens it.
        std::ofstream(path) << text;
        return path;
    }
    std::string dir_;
};

// The five count keys the sources tests build on; they append further keys or take one away.
constexpr const char* kRequired =
    "NoOfSources = 3; NoOfEMeterRS485DataSources = 2; NoOfEMeterRS232DataSources = 1;\n"
    "NoOfSNMPDataSources = 1; NoOfDataBases = 6;\n";

// Covers two rules of ReadSourcesConfig: which of two key names gives a line's meter count, and
// how counts larger than the scheduler can use are cut down.
TEST_F(ConfigFiles, SourcesWithMeterCountFallbackAndClamps) {
    CorvaneMainStructure s;
    const std::string path =
        Write("sources.cfg", std::string(kRequired) +
                                 "AIODataSourceEnable = 1; AIODataSourcePerPublishInterval = 300;\n"
                                 "EMeterRS485Line1DataSourceEnable = 1;\n"
                                 "EMeterRS485Line1DataSourcePerPublishInterval = 60;\n"
                                 "NoOfEMetersInLine1 = 4;\n"  // the collector's name only
                                 "NoOfUniqueEMetersInLine2 = 2; NoOfEMetersInLine2 = 9;\n"
                                 "NoOfRS232EMetersInLine1 = 1;\n"
                                 "SNMPLine1DataSourceEnable = 1; NoOfSNMPDevicesInLine1 = 12;\n");
    ASSERT_EQ(ReadSourcesConfig(&s, path), 0);
    const CorvaneSourcesConfigT& c = s.CorvaneSourcesConfig;
    EXPECT_EQ(c.i32_DataSourcesEnableFlags[0], 1);
    EXPECT_EQ(c.i32_DataSourcesPublishInterval[0], 300);
    EXPECT_EQ(c.i32_DataSourcesPublishInterval[2], 0);  // missing: start-up request only
    EXPECT_EQ(c.i32_No_Of_RS485MetersPerLine[0], 4);
    EXPECT_EQ(c.i32_No_Of_RS485MetersPerLine[1], 2);
    // The total adds the counts chosen above, 4 + 2 = 6, and not 4 + 9 = 13.
    EXPECT_EQ(s.gi32_TotalNumRS485Meters, 6);
    EXPECT_EQ(s.gi32_TotalNumRS232Meters, 1);
    EXPECT_EQ(c.i32_No_Of_SNMPDevicesPerLine[0], kMaxSNMPDevices);  // the tables hold 10
    EXPECT_EQ(s.Max_No_Of_DevicesSNMP, kMaxSNMPDevices);

    CorvaneMainStructure many;
    const std::string lines = Write("lines.cfg",
                                    "NoOfSources = 40; NoOfEMeterRS485DataSources = 30;\n"
                                    "NoOfEMeterRS232DataSources = 3; NoOfSNMPDataSources = 2;\n"
                                    "NoOfDataBases = 6;\n");
    ASSERT_EQ(ReadSourcesConfig(&many, lines), 0);
    // Large counts are lowered without failing the read: 40 and 30 stop at the table sizes, while
    // 3 RS232 and 2 SNMP sources both become 1, matching the single line the scheduler requests.
    EXPECT_EQ(many.CorvaneSourcesConfig.i32_No_Of_Sources, kMaxSources);
    EXPECT_EQ(many.CorvaneSourcesConfig.i32_No_Of_RS485Sources, kMaxRS485Lines);
    EXPECT_EQ(many.CorvaneSourcesConfig.i32_No_Of_RS232Sources, 1);
    EXPECT_EQ(many.CorvaneSourcesConfig.i32_No_Of_SNMPSources, 1);

    // Renaming one key to Other leaves the rest of the text as it was, so the -1 comes from that
    // one missing count.
    for (const char* missing : {"NoOfSources", "NoOfDataBases"}) {
        std::string text = kRequired;
        text.replace(text.find(missing), std::string(missing).size(), "Other");
        CorvaneMainStructure partial;
        EXPECT_EQ(ReadSourcesConfig(&partial, Write("partial.cfg", text)), -1) << missing;
    }
}

TEST_F(ConfigFiles, GenericTopicsAndFixedPacket) {
    CorvaneMainStructure s;
    ASSERT_EQ(ReadGenericConfig(&s, Write("generic.cfg",
                                          "MainWhileLoopSleepInterval = 70000;\n"
                                          "IntervalBetweenEachAppDataReq = 250;\n")),
              0);
    // The value is kept in 16 bits and wraps, 70000 - 65536 = 4464; the read still succeeds.
    EXPECT_EQ(s.CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval, 4464);
    EXPECT_EQ(s.CorvaneGenericConfig.ui16_IntervalBetweenEachAppDataReq, 250);

    ASSERT_EQ(ReadTopicsConfig(&s, Write("mqtt.cfg",
                                         "NoOfSubscribeTopics = 3; SubscribeTopic1 = \"a\";\n"
                                         "SubscribeTopic3 = \"c\";\n"
                                         "AppDataReqPublishTopic = \"req\";\n"
                                         "NoOfHTTPPublishTopics = 6;\n"
                                         "HTTPSendPublishTopic6 = \"alarm\";\n")),
              0);
    EXPECT_EQ(s.CorvaneMqttTopics.ui16_NoOfSubscribeTopics, 3);
    // Topic n lands in slot n - 1 even when a lower number is absent: SubscribeTopic3 stays at
    // index 2, and the gap at SubscribeTopic2 does not fail the read.
    EXPECT_EQ(s.CorvaneMqttTopics.i8_SubscribeTopics[2], "c");
    EXPECT_EQ(s.CorvaneMqttTopics.i8_SubscribeTopics[1], "");
    EXPECT_EQ(s.CorvaneMqttTopics.AppDataReqPublishTopic, "req");
    EXPECT_EQ(s.CorvaneMqttTopics.i8_HTTPSendPublishTopics[5], "alarm");

    ASSERT_EQ(ReadSiteIDCfg(&s, Write("fixed.cfg",
                                      "SiteIDEnable = 1; DeviceIDEnable = 1;\n"
                                      "DisableVendrik = 1;\n")),
              0);
    EXPECT_EQ(s.DisableVendrik, 1);
    // This file lacks DeviceIDEnable. The read fails for that, and the DisableVendrik = 1 it does
    // contain is not taken over.
    CorvaneMainStructure no_switch;
    EXPECT_EQ(
        ReadSiteIDCfg(&no_switch, Write("nodevice.cfg", "SiteIDEnable = 1; DisableVendrik = 1;\n")),
        -1);
    EXPECT_EQ(no_switch.DisableVendrik, 0);  // RS485 requests stay on
}

// A missing key marks the test as failed but lets it run on, since gtest's fatal ASSERT macros
// cannot be used in a function that returns a value.
std::string Topic(const ConfigReader& file, const std::string& key) {
    std::string value;
    EXPECT_TRUE(file.String(key, &value)) << file.Path() << ": " << key;
    return value;
}

// True when `file` names `topic` among its <prefix><n> subscribe keys.
bool Subscribes(const std::string& file, const std::string& topic,
                const char* count_key = "NoOfSubscribeTopics",
                const char* prefix = "SubscribeTopic") {
    ConfigReader reader;
    EXPECT_TRUE(reader.Load(file)) << file;
    int32_t count = 0;
    EXPECT_TRUE(reader.Int(count_key, &count)) << file;
    // Only numbers up to the file's own count are looked at, so a topic listed beyond it counts as
    // not subscribed. An absent number in between is skipped.
    for (int n = 1; n <= count; ++n) {
        std::string value;
        if (reader.String(prefix + std::to_string(n), &value) && value == topic) {
            return true;
        }
    }
    return false;
}

// Every request the scheduler publishes is subscribed by the daemon that
// answers it, and the notifications it turns into alarm requests come from
// the topics the digital service and the collector use.
TEST(ShippedConfig, SchedulerTopicsMeetTheirReaders) {
    const std::string root = GW_CONFIG_DIR;
    ConfigReader collector;
    ASSERT_TRUE(collector.Load(root + "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg"));
    const std::string app_data = Topic(collector, "AppDataReqPublishTopic");
    const std::string alarm = Topic(collector, "HTTPSendPublishTopic6");
    // Three files must list the plain request topic, and two of them the alarm topic as well.
    for (const char* reader : {"/root/KestwinAppComponent/etc/Config/KestwinAppTopics.cfg",
                               "/root/TamselAppComponent/etc/Config/TamselAppTopics.cfg",
                               "/root/OvestaAppComponent/etc/Config/OvestaAppTopics.cfg"}) {
        EXPECT_TRUE(Subscribes(root + reader, app_data)) << reader;
    }
    for (const char* reader : {"/root/KestwinAppComponent/etc/Config/KestwinAppTopics.cfg",
                               "/root/OvestaAppComponent/etc/Config/OvestaAppTopics.cfg"}) {
        EXPECT_TRUE(Subscribes(root + reader, alarm)) << reader;
    }
    const char* const pollers[][2] = {
        {"/root/PellmarComponent/etc/Config/PellmarMqttConfig.cfg", "AppDataMultiReqPublishTopic"},
        {"/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg",
         "AppDataMultiReqPublishTopicRS232"},
    };
    // These two files count and number their topics under other key names, so the defaults of
    // Subscribes are replaced.
    for (const auto& [file, key] : pollers) {
        EXPECT_TRUE(Subscribes(root + file, Topic(collector, key), "NumOfSubscribedTopics",
                               "PellmarSubTopic"))
            << file;
    }
    EXPECT_TRUE(Subscribes(root + "/root/DunmereComponent/etc/Config/SNMPMqtt.cfg",
                           Topic(collector, "AppDataMultiReqPublishTopicSNMP")));
    // Slot 3 carries the digital service's event records.
    ConfigReader kestwin;
    ASSERT_TRUE(kestwin.Load(root + "/root/KestwinAppComponent/etc/Config/KestwinAppTopics.cfg"));
    // One file names the topic to subscribe to, the other the topic to publish on; changing either
    // alone would part the two ends, so the strings are compared directly.
    EXPECT_EQ(Topic(collector, "SubscribeTopic3"),
              Topic(kestwin, "DIEventCompleteRecordPublishTopic"));
}

}  // namespace
}  // namespace gw::vendrik
