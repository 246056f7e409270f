// A meter reading from the meter to the server's TLS broker: Pellmar reads a
// simulated Modbus TCP meter, Corvane stores the record and hands the row to
// Ostrel, Ostrel publishes it on the external broker and the acknowledgement
// marks the row delivered (255) in the collector's SQLite ring.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/integration/ostrel_rig.h"
#include "tests/integration/pellmar_rig.h"

namespace {

using namespace gwtest;
using namespace ostrel_rig;

constexpr const char* kSources = board::kDataSourcesCfg;

class OstrelEndToEnd : public OstrelRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Pellmar", "sqlite3"})
            ASSERT_TRUE(RequireProgram(program));
        OstrelRig::SetUp();
        if (HasFatalFailure())
            return;
        // Rows go out as the collector stored them.
        SetFixedPacket(0, 0, 0);
        // Only RS485 line 1 is a source.
        for (const char* key : {"AIODataSourceEnable", "DIODataSourceEnable",
                                "TEMPERATUREDataSourceEnable", "EMeterRS485Line2DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            ASSERT_EQ(root.SetConfigValue(kSources, key, "0"), 1) << key;
        ASSERT_EQ(root.SetConfigValue(kSources, "EMeterRS485Line1DataSourceEnable", "1"), 1);
        ASSERT_EQ(
            root.SetConfigValue(kSources, "EMeterRS485Line1DataSourcePerPublishInterval", "3600"),
            1);
        ASSERT_TRUE(root.Write(board::kModemAnalytics, "Operator A,LTE,x,-71,-95,12,3\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(root.Write(board::kGpio42Value, "0\n"));
        ASSERT_EQ(
            root.SetConfigValue(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100"), 1);
        ASSERT_EQ(
            root.SetConfigValue(board::kPellmarMqttCfg, "MainLoopWaitIntervalInMilliSeconds", "50"),
            1);
        // One Modbus TCP meter with two holding registers.
        pellmar_it::TestMeter meter;
        meter.comm_type = 2;
        meter.slave = 3;
        meter.meter_id = 1;
        meter.port = 1502;
        meter.blocks = {{40001, 2, 3}};
        ASSERT_TRUE(root.Write(board::kLine1DevicesCfg, pellmar_it::DeviceFile(1, {meter})));
        ASSERT_TRUE(root.Write(board::kLine2DevicesCfg, pellmar_it::DeviceFile(2, {})));
        ASSERT_TRUE(meter_sim.Start(1502));
        meter_sim.Device().SetHolding(0, {0x1234, 0x5678});
    }

    ModbusTcpSim meter_sim;
    Process corvane;
    Process pellmar;
};

TEST_F(OstrelEndToEnd, MeterReadingReachesTheServerAndTheRowIsMarkedDelivered) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    ASSERT_TRUE(pellmar.Start("Pellmar"));
    ASSERT_TRUE(WaitReady(pellmar, {&collector}));

    // The scheduler's request for line 1.
    ASSERT_TRUE(collector.Publish(topic::kAppDataMultiReq, "<,12,7,1,>", 1));
    auto doc = server.WaitFor(topic::kExternalRS485);
    ASSERT_TRUE(doc.has_value()) << "no record reached the external broker";
    // The row as the collector joined it: start mark, the meter's register
    // words, and record number 1.
    EXPECT_EQ(doc->payload.rfind("<,", 0), 0u) << doc->payload;
    EXPECT_NE(doc->payload.find(",1234-5678,"), std::string::npos) << doc->payload;

    auto ack = collector.WaitFor(topic::kRS485SendStatus);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(ack->payload.find(",255,"), std::string::npos) << ack->payload;
    EXPECT_TRUE(WaitUntil([&] {
        return SqliteRows(root.Path(board::kRS485Db),
                          "select TxStatus from EnergyMeter_RS485_table order by RecordNumber "
                          "limit 1") == "255";
    })) << SqliteRows(root.Path(board::kRS485Db), "select * from EnergyMeter_RS485_table");
}

}  // namespace
