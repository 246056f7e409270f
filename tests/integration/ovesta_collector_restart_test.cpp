// The temperature service (Ovesta) with the real collector (Corvane) that
// restarts: a record Ovesta publishes while the collector is away waits at
// the broker and is stored once the collector is back.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/integration/ovesta_rig.h"

namespace ovesta {
namespace {

using namespace gwtest;

class OvestaCollectorRestart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        for (const char* program : {"Corvane", "Ovesta", "sqlite3"})
            ASSERT_TRUE(RequireProgram(program));
        ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        for (const char* key :
             {"AIODataSourceEnable", "DIODataSourceEnable", "EMeterRS485Line1DataSourceEnable",
              "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            Set(board::kDataSourcesCfg, key, "0");
        ASSERT_TRUE(root.Write(SensorFile(kSensor1), "21.5\n"));
        ASSERT_TRUE(root.Write(SensorFile(kSensor2), "22.06\n"));
        ASSERT_TRUE(root.Write(PowerGpio("direction"), "in"));
        ASSERT_TRUE(root.Write(PowerGpio("value"), "1"));
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(topic::kAllLocal, 2));
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }
    std::string Rows(const std::string& sql) {
        return SqliteRows(root.Path(board::kTemperatureDb), sql);
    }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
};

// Records go out at QoS 1, so the broker keeps them for the collector's
// session while it is down; at QoS 0 it would drop them.
TEST_F(OvestaCollectorRestart, RecordPublishedWhileTheCollectorIsDownIsStored) {
    Process corvane;
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    Process ovesta;
    StartOvesta(ovesta, broker);

    // Stored while the collector runs: its session and table exist.
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,76,>", 1));
    EXPECT_TRUE(WaitUntil([&] {
        return Rows(
                   "select TemperatureValues from Temperature_table where "
                   "TemperatureRequestId=76") == "21.5-22.06";
    })) << Rows("select * from Temperature_table");

    ASSERT_TRUE(corvane.Signal(SIGKILL));
    ASSERT_TRUE(corvane.WaitForExit().has_value());
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,77,>", 1));
    const auto record = cap.WaitForMatch(kTemperatureData, [](const MqttMessage& m) {
        return m.payload.find(",0,77,") != std::string::npos;
    });
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->qos, 1);

    Process again;
    ASSERT_TRUE(again.Start("Corvane"));
    ASSERT_TRUE(WaitReady(again));
    EXPECT_TRUE(WaitUntil([&] {
        return Rows(
                   "select TemperatureValues from Temperature_table where "
                   "TemperatureRequestId=77") == "21.5-22.06";
    })) << Rows("select * from Temperature_table");
}

}  // namespace
}  // namespace ovesta
