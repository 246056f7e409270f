// A digital input change's whole road: the digital I/O service (Kestwin) reads
// the change from its GPIO tree, the collector (Corvane) stores the event
// record in its DIO ring, the HTTP forwarder (Quenby) posts the DIO document
// to a real HTTP server, and the row is marked delivered.
#include "tests/integration/source_to_server_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;

class DigitalInputToServer : public SourceToServerRig {
  protected:
    DigitalInputToServer() : SourceToServerRig("Kestwin", "DIODataSourceEnable", board::kDIODb) {}

    void PrepareSource() override {
        // Kestwin's own shipped files (the rig keeps only the forwarders' view).
        for (const char* file : {board::kKestwinParametersCfg, board::kKestwinCfg}) {
            const auto text = ReadFileText(SourcePath(std::string("config") + file));
            ASSERT_TRUE(text.has_value()) << file;
            ASSERT_TRUE(root.Write(file, *text));
        }
        Set(board::kKestwinGenericCfg, "InputReadProcessInterval", "100");
        for (int n = 1; n <= 4; ++n) {
            ASSERT_TRUE(root.Write(board::GpioDir(99 + n) + "direction", "in\n"));
            ASSERT_TRUE(root.Write(board::GpioDir(99 + n) + "value", "1\n"));
        }
    }
};

TEST_F(DigitalInputToServer, InputChangeReachesTheServerAndTheRowIsMarkedDelivered) {
    ASSERT_TRUE(root.Write(board::GpioDir(102) + "value", "0\n"));  // input 3 to its alarm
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
