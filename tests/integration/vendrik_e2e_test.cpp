// The data path on the scheduler's clock: the request scheduler (Vendrik)
// asks the digital I/O service (Kestwin), the analog input service (Tamsel)
// and the temperature service (Ovesta) for data, and the collector (Corvane)
// stores each one's answer as a row of its ring.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/kestwin_rig.h"
#include "tests/integration/ovesta_rig.h"

namespace {

using namespace gwtest;

class SchedulerDrivesTheServices : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* program :
             {"Corvane", "Kestwin", "Tamsel", "Ovesta", "Vendrik", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        ASSERT_FALSE(root.Dir().empty());
        // Kestwin's inputs at rest, Tamsel's converter, Ovesta's sensors.
        for (int n = 1; n <= 4; ++n) {
            const std::string dir = board::GpioDir(kestwin::InputPin(n));
            ASSERT_TRUE(root.Write(dir + "direction", "in\n"));
            ASSERT_TRUE(root.Write(dir + "value", "1\n"));
        }
        Set(kestwin::kGeneric, "InputReadProcessInterval", "100");
        ASSERT_TRUE(root.Write(board::kI2cDevice, "chip = ADS1115\nain01 = 1.2\nain23 = 2.25\n"));
        Set(board::kTamselGenericCfg, "IOReadProcessInterval", "100");
        ASSERT_TRUE(root.Write(ovesta::SensorFile(ovesta::kSensor1), "21.5\n"));
        ASSERT_TRUE(root.Write(ovesta::SensorFile(ovesta::kSensor2), "19.25\n"));
        // Only the three services answer here.
        for (const char* key : {"EMeterRS485Line1DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(board::kDataSourcesCfg, key, "0");
        }
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        Set(board::kCorvaneGenericCfg, "IntervalBetweenEachAppDataReq", "200");
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));

        ASSERT_TRUE(broker.Start());
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        ASSERT_TRUE(kestwin.Start("Kestwin"));
        ASSERT_TRUE(tamsel.Start("Tamsel"));
        ovesta::StartOvesta(ovesta, broker);
        ASSERT_TRUE(WaitReady(kestwin, {nullptr, &broker}));
        ASSERT_TRUE(WaitReady(tamsel, {nullptr, &broker}));
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value, true), 1) << key;
    }
    std::string Sql(const char* db, const std::string& sql) {
        return SqliteRows(root.Path(db), sql);
    }

    TempRoot root;
    Broker broker;
    Process corvane;
    Process kestwin;
    Process tamsel;
    Process ovesta;
    Process vendrik;
};

TEST_F(SchedulerDrivesTheServices, TheStartUpRequestsEndAsRowsOfEachRing) {
    ASSERT_TRUE(vendrik.Start("Vendrik"));
    ASSERT_TRUE(WaitReady(vendrik, {nullptr, &broker}));
    const char* digital = "select DIRequestId, DIRecordType, DIValues from DIO_table";
    const char* analog = "select AIRequestId, AIRecordType, AIValues from AIO_table";
    const char* temperature =
        "select TemperatureRequestId, TemperatureRecordType, TemperatureValues from "
        "Temperature_table";
    EXPECT_TRUE(WaitUntil([&] { return !Sql(board::kDIODb, digital).empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return !Sql(board::kAIODb, analog).empty(); }));
    EXPECT_TRUE(WaitUntil([&] { return !Sql(board::kTemperatureDb, temperature).empty(); }));
    // Request id 1 of each source, answered as periodic records (the start
    // minute may have asked a second time).
    EXPECT_EQ(Sql(board::kDIODb, std::string(digital) + " where DIRequestId=1"), "1|0|0-0-0-0");
    EXPECT_EQ(Sql(board::kAIODb, std::string(analog) + " where AIRequestId=1"), "1|0|12.00_2.25");
    EXPECT_EQ(
        Sql(board::kTemperatureDb, std::string(temperature) + " where TemperatureRequestId=1"),
        "1|0|21.5-19.25");
}

}  // namespace
