// An analog record's whole road: the analog input service (Tamsel) answers a
// data request with a reading of its (simulated) converter, the collector
// (Corvane) stores it in its AIO ring, the HTTP forwarder (Quenby) posts the
// AIO document to a real HTTP server, and the row is marked delivered.
#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;

constexpr const char* kTamselDir = "/root/TamselAppComponent/etc/Config/";

class AnalogInputToServer : public QuenbyRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Tamsel", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Tamsel's own shipped file (the rig keeps only the forwarders' view).
        const std::string web = std::string(kTamselDir) + "TamselAppWebConfig.cfg";
        const auto text = ReadFileText(SourcePath("config" + web));
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(root.Write(web, *text));
        Set((std::string(kTamselDir) + "TamselAppGeneric.cfg").c_str(), "IOReadProcessInterval",
            "100");
        // Input 1: 12 mA through 100 ohms; input 2: 2.25 V.
        ASSERT_TRUE(root.Write("/dev/i2c-1", "chip = ADS1115\nain01 = 1.2\nain23 = 2.25\n"));
        for (const char* key :
             {"DIODataSourceEnable", "TEMPERATUREDataSourceEnable",
              "EMeterRS485Line1DataSourceEnable", "EMeterRS485Line2DataSourceEnable",
              "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(kSourcesCfg, key, "0");
        }
        Set(kSourcesCfg, "AIODataSourceEnable", "1");
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(capture.Subscribe(topic::kAllLocal, 2));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartQuenby();
        const int before = CountOccurrences(broker.Log(), "Sending SUBACK to Tamsel");
        ASSERT_TRUE(tamsel.Start("Tamsel"));
        ASSERT_TRUE(WaitUntil([&] {
            return CountOccurrences(broker.Log(), "Sending SUBACK to Tamsel") >= before + 5;
        }));
        ASSERT_TRUE(tamsel.WaitForOutputLine("Current System TimeStamp = "));
    }

    std::string Sql(const std::string& sql) {
        return SqliteRows(root.Path(std::string(board::kCorvaneDbDir) + "AIOCorvaneDB.db"), sql);
    }

    Process corvane;
    Process tamsel;
};

TEST_F(AnalogInputToServer, RequestedRecordReachesTheServerAndTheRowIsMarkedDelivered) {
    // The request scheduler's data request of the analog inputs.
    ASSERT_TRUE(capture.Publish("IOCard1/K736/C/AppDataReq", "<,1,7,>", 2));
    ASSERT_TRUE(server.WaitForCount(1));
    const HttpRequest request = server.Requests()[0];
    EXPECT_NE(request.body.find("\"request_id\":7"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"record_type\":0"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"ai1\":12.00"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"ai2\":2.25"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"site_id\":\"SITE0001\""), std::string::npos) << request.body;
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select TxStatus from AIO_table where RecordNumber=1") == "255";
    })) << Sql("select * from AIO_table");
    EXPECT_EQ(Sql("select AIValues, AIRecordType, AIRequestId, ReadStatus from AIO_table"),
              "12.00_2.25|0|7|55");
}

}  // namespace
}  // namespace quenbytest
