// The collector among the other daemons when parts of the gateway restart:
// records published while it is away wait at the broker, and a row one of
// the two forwarders could not deliver stays unsent whatever the other one
// answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/support/gwtest.h"

using namespace gwtest;

namespace {

class CollectorRestarts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        for (const char* program : {"Corvane", "Kestwin", "sqlite3"})
            ASSERT_TRUE(RequireProgram(program));
        ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        for (const char* key : {"AIODataSourceEnable", "TEMPERATUREDataSourceEnable",
                                "EMeterRS485Line1DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            Set(board::kDataSourcesCfg, key, "0");
        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(cap.Connect());
        ASSERT_TRUE(cap.Subscribe(topic::kAllLocal, 2));
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }
    void StartCorvane() {
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
    }
    std::string Dio(const std::string& sql) { return SqliteRows(root.Path(board::kDIODb), sql); }

    TempRoot root;
    Broker broker;
    MqttCapture cap;
    Process corvane;
};

// The digital service publishes its records at QoS 1: an input change while
// the collector is killed is stored once the collector is back (at QoS 0 the
// broker would not have kept it for the collector's session).
TEST_F(CollectorRestarts, DigitalRecordOfAnInputChangeWhileTheCollectorIsDownIsStored) {
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(root.Write(board::GpioDir(99 + n) + "direction", "in\n"));
        ASSERT_TRUE(root.Write(board::GpioDir(99 + n) + "value", "1\n"));
    }
    Set(board::kKestwinGenericCfg, "InputReadProcessInterval", "100");
    StartCorvane();
    Process kestwin;
    ASSERT_TRUE(kestwin.Start("Kestwin"));
    ASSERT_TRUE(WaitReady(kestwin, {nullptr, &broker}));

    ASSERT_TRUE(corvane.Signal(SIGKILL));
    ASSERT_TRUE(corvane.WaitForExit().has_value());
    ASSERT_TRUE(root.Write(board::GpioDir(102) + "value", "0\n"));  // input 3 to its alarm
    const auto event = cap.WaitFor(topic::kDIEventCompleteRecord);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->qos, 1);

    Process again;
    ASSERT_TRUE(again.Start("Corvane"));
    ASSERT_TRUE(WaitReady(again));
    EXPECT_TRUE(WaitUntil([&] {
        return Dio("select DIValues from DIO_table where DIRecordType=2") == "0-0-1-0";
    })) << Dio("select * from DIO_table");
}

// Both forwarders answer every row on the same topic. After the HTTP
// forwarder's 0 (with its NUL) the MQTT forwarder's 255 (without) must not
// mark the row delivered: it is published again, and only 255 from both
// after that marks it.
TEST_F(CollectorRestarts, RowRefusedByOneForwarderStaysUnsentWhenTheOtherDeliversIt) {
    StartCorvane();
    ASSERT_TRUE(cap.Publish(topic::kDIOData,
                            "\"<\",\"GW0001\",0,12,\"99\",\"1-0-1-1\",\"01/05/2024 10:00:00\",0,"
                            "\"00/00/00 00:00:00\",\">\"",
                            1));
    ASSERT_TRUE(cap.Publish(topic::kDIOData,
                            "\"<\",\"GW0001\",0,13,\"99\",\"1-0-1-0\",\"01/05/2024 10:00:01\",0,"
                            "\"00/00/00 00:00:00\",\">\"",
                            1));
    const auto first = cap.WaitFor(topic::kDIODbPacket);
    ASSERT_TRUE(first.has_value());
    const std::string read_time = Dio("select RecordReadTime from DIO_table where RecordNumber=1");
    ASSERT_NE(first->payload.find("," + read_time + ",1,12,"), std::string::npos) << first->payload;
    auto ack = [&](int status, bool nul) {
        return cap.Publish(topic::kDIOSendStatus,
                           "<," + read_time + ",1," + std::to_string(status) +
                               ",01/05/2024 10:00:0" + (status ? "2" : "3") + ",>" +
                               (nul ? std::string(1, '\0') : std::string()),
                           1);
    };

    ASSERT_TRUE(ack(0, true));
    ASSERT_TRUE(ack(255, false));
    const auto second = cap.WaitFor(topic::kDIODbPacket);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->payload, first->payload);  // row 1 again, not row 2
    EXPECT_EQ(Dio("select TxStatus from DIO_table where RecordNumber=1"), "0");

    ASSERT_TRUE(ack(255, true));
    ASSERT_TRUE(ack(255, false));
    const auto third = cap.WaitFor(topic::kDIODbPacket);
    ASSERT_TRUE(third.has_value());
    EXPECT_NE(third->payload.find(",2,13,"), std::string::npos) << third->payload;
    EXPECT_EQ(Dio("select TxStatus from DIO_table where RecordNumber=1"), "255");
}

}  // namespace
