// A full-size analog burst record to the server's TLS broker: the analog
// input service (Tamsel) sends it by itself, Corvane stores it and hands the
// row to Ostrel, Ostrel publishes the burst document on the external broker,
// and the acknowledgement marks the row delivered in the collector's ring.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/ostrel_rig.h"

namespace {

using namespace gwtest;
using namespace ostrel_rig;

class AnalogBurstToOstrel : public OstrelRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Tamsel", "sqlite3"})
            ASSERT_TRUE(RequireProgram(program));
        OstrelRig::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* key :
             {"DIODataSourceEnable", "TEMPERATUREDataSourceEnable",
              "EMeterRS485Line1DataSourceEnable", "EMeterRS485Line2DataSourceEnable",
              "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            Set(board::kDataSourcesCfg, key, "0");
        Set(board::kDataSourcesCfg, "AIODataSourceEnable", "1");
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        // Tamsel's own shipped file, in burst mode at its full size (the
        // configured 300 samples are cut to the 94 one record holds).
        const auto web = ReadFileText(SourcePath(std::string("config") + board::kTamselWebCfg));
        ASSERT_TRUE(web.has_value());
        ASSERT_TRUE(root.Write(board::kTamselWebCfg, *web));
        Set(board::kTamselWebCfg, "AInputBurstMode", "1");
        Set(board::kTamselGenericCfg, "IOReadProcessInterval", "100");
        Set(board::kTamselGenericCfg, "NoofAISamplesTosend", "300");
        Set(board::kTamselGenericCfg, "BurstAIPeriodicInterval", "0");
        Set(board::kTamselGenericCfg, "BurstIOReadProcessInterval", "10");
        // Input 1: 12 mA through 100 ohms; input 2: 2.25 V.
        ASSERT_TRUE(root.Write(board::kI2cDevice, "chip = ADS1115\nain01 = 1.2\nain23 = 2.25\n"));
    }

    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_GE(root.SetConfigValue(file, key, value, true), 1) << key;
    }

    Process corvane;
    Process tamsel;
};

TEST_F(AnalogBurstToOstrel, FullSizeBurstRecordReachesTheServerWhole) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    ASSERT_TRUE(tamsel.Start("Tamsel"));
    ASSERT_TRUE(WaitReady(tamsel, {nullptr, &local}));

    std::string values;
    for (int k = 0; k < 94; ++k)
        values += std::string(k > 0 ? "-" : "") + "12.00-2.25";
    const auto doc = server.WaitFor(topic::kExternalAIO);
    ASSERT_TRUE(doc.has_value()) << "no record reached the external broker";
    EXPECT_NE(doc->payload.find("\"ai_data\":\"" + values + "\""), std::string::npos)
        << doc->payload;

    const std::string db = root.Path(board::kAIODb);
    EXPECT_TRUE(WaitUntil([&] {
        return SqliteRows(db, "select TxStatus from AIO_table where RecordNumber=1") == "255";
    })) << SqliteRows(db, "select * from AIO_table");
    EXPECT_EQ(SqliteRows(db, "select AIValues from AIO_table where RecordNumber=1"), values);
}

}  // namespace
