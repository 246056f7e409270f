// A digital input change's whole road: the digital I/O service (Kestwin) reads
// the change from its GPIO tree, the collector (Corvane) stores the event
// record in its DIO ring, the HTTP forwarder (Quenby) posts the DIO document
// to a real HTTP server, and the row is marked delivered.
#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;

constexpr const char* kKestwinDir = "/root/KestwinAppComponent/etc/Config/";

class DigitalInputToServer : public QuenbyRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Kestwin", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Kestwin's own shipped files (the rig keeps only the forwarders' view).
        for (const char* file : {"KestwinAppConfigParameters.cfg", "KestwinAppConfig.cfg"}) {
            const auto text = ReadFileText(SourcePath(std::string("config") + kKestwinDir + file));
            ASSERT_TRUE(text.has_value()) << file;
            ASSERT_TRUE(root.Write(std::string(kKestwinDir) + file, *text));
        }
        Set((std::string(kKestwinDir) + "KestwinAppGeneric.cfg").c_str(),
            "InputReadProcessInterval", "100");
        for (int n = 1; n <= 4; ++n) {
            const std::string dir = "/sys/class/gpio/gpio" + std::to_string(99 + n) + "/";
            ASSERT_TRUE(root.Write(dir + "direction", "in\n"));
            ASSERT_TRUE(root.Write(dir + "value", "1\n"));
        }
        for (const char* key :
             {"AIODataSourceEnable", "TEMPERATUREDataSourceEnable",
              "EMeterRS485Line1DataSourceEnable", "EMeterRS485Line2DataSourceEnable",
              "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(kSourcesCfg, key, "0");
        }
        Set(kSourcesCfg, "DIODataSourceEnable", "1");
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(capture.Subscribe(topic::kAllLocal, 2));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartQuenby();
        const int before = CountOccurrences(broker.Log(), "Sending SUBACK to MosqDorrin");
        ASSERT_TRUE(kestwin.Start("Kestwin"));
        ASSERT_TRUE(WaitUntil([&] {
            return CountOccurrences(broker.Log(), "Sending SUBACK to MosqDorrin") >= before + 6;
        }));
        ASSERT_TRUE(kestwin.WaitForOutputLine("Current System TimeStamp = "));
    }

    std::string Sql(const std::string& sql) {
        return SqliteRows(root.Path(std::string(board::kCorvaneDbDir) + "DIOCorvaneDB.db"), sql);
    }

    Process corvane;
    Process kestwin;
};

TEST_F(DigitalInputToServer, InputChangeReachesTheServerAndTheRowIsMarkedDelivered) {
    ASSERT_TRUE(root.Write("/sys/class/gpio/gpio102/value", "0\n"));  // input 3 to its alarm
    ASSERT_TRUE(server.WaitForCount(1));
    const HttpRequest request = server.Requests()[0];
    // The event record of input 3: request id 1000, type 2, inputs 0-0-1-0.
    EXPECT_NE(request.body.find("\"request_id\":1000"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"record_type\":2"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"di3\":1"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"di1\":0"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find("\"site_id\":\"SITE0001\""), std::string::npos) << request.body;
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select TxStatus from DIO_table where RecordNumber=1") == "255";
    })) << Sql("select * from DIO_table");
    EXPECT_EQ(Sql("select DIValues, DIRecordType, DIRequestId from DIO_table"), "0-0-1-0|2|1000");
}

}  // namespace
}  // namespace quenbytest
