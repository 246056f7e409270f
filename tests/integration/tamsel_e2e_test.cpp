// An analog record's whole road: the analog input service (Tamsel) answers a
// data request with a reading of its (simulated) converter, the collector
// (Corvane) stores it in its AIO ring, the HTTP forwarder (Quenby) posts the
// AIO document to a real HTTP server, and the row is marked delivered.
#include "tests/integration/source_to_server_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;

class AnalogInputToServer : public SourceToServerRig {
  protected:
    AnalogInputToServer() : SourceToServerRig("Tamsel", "AIODataSourceEnable", board::kAIODb) {}

    void PrepareSource() override {
        // Tamsel's own shipped file (the rig keeps only the forwarders' view).
        const auto text = ReadFileText(SourcePath(std::string("config") + board::kTamselWebCfg));
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(root.Write(board::kTamselWebCfg, *text));
        Set(board::kTamselGenericCfg, "IOReadProcessInterval", "100");
        // Input 1: 12 mA through 100 ohms; input 2: 2.25 V.
        ASSERT_TRUE(root.Write(board::kI2cDevice, "chip = ADS1115\nain01 = 1.2\nain23 = 2.25\n"));
    }
};

TEST_F(AnalogInputToServer, RequestedRecordReachesTheServerAndTheRowIsMarkedDelivered) {
    // The request scheduler's data request of the analog inputs.
    ASSERT_TRUE(capture.Publish(topic::kAppDataReq, "<,1,7,>", 2));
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

// Burst mode at its full size: as many samples of both inputs as one record
// holds (the configured 300 is cut to what fits), stored whole by the
// collector and posted whole.
class AnalogBurstToServer : public AnalogInputToServer {
  protected:
    void PrepareSource() override {
        AnalogInputToServer::PrepareSource();
        if (HasFatalFailure()) {
            return;
        }
        Set(board::kTamselWebCfg, "AInputBurstMode", "1");
        Set(board::kTamselGenericCfg, "NoofAISamplesTosend", "300");
        Set(board::kTamselGenericCfg, "BurstAIPeriodicInterval", "0");
        Set(board::kTamselGenericCfg, "BurstIOReadProcessInterval", "10");
    }
};

// The values of a full burst record: 94 samples of the two inputs.
std::string FullBurstValues() {
    std::string values;
    for (int k = 0; k < 94; ++k) {
        values += std::string(k > 0 ? "-" : "") + "12.00-2.25";
    }
    return values;
}

TEST_F(AnalogBurstToServer, FullSizeBurstRecordReachesTheServerWhole) {
    ASSERT_TRUE(server.WaitForCount(1));
    const HttpRequest request = server.Requests()[0];
    EXPECT_NE(request.body.find("\"request_id\":1"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find(FullBurstValues()), std::string::npos) << request.body;
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select TxStatus from AIO_table where RecordNumber=1") == "255";
    })) << Sql("select * from AIO_table");
    EXPECT_EQ(Sql("select AIValues from AIO_table where RecordNumber=1"), FullBurstValues());
}

}  // namespace
}  // namespace quenbytest
