// A meter reading's whole road on one machine: a simulated Modbus TCP meter,
// the meter poller (Pellmar), the record collector (Corvane) with its SQLite
// rings, the HTTP forwarder (Quenby) and a real HTTP server, all talking
// through a real broker; and with the MQTT forwarder (Ostrel) and the
// server's TLS broker beside them, a meter whose many register blocks are
// joined by ",".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "tests/integration/ostrel_rig.h"
#include "tests/integration/pellmar_rig.h"
#include "tests/integration/quenby_rig.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/tls_broker.h"

namespace quenbytest {
namespace {

using namespace gwtest;

// Value 3 (the record number) of a CSV document.
int RecordNumberOf(const std::string& document) {
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        start = document.find(',', start);
        if (start == std::string::npos) {
            return -1;
        }
        ++start;
    }
    return atoi(document.c_str() + start);
}

class MeterToServer : public QuenbyRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Pellmar", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The shipped document format: CSV lines with converted register blocks.
        Set(kFixedPacketCfg, "EnableJSON", "0");
        Set(kSourcesCfg, "NoOfSources", "3");
        ASSERT_TRUE(meter.Start(1502));
        meter.Device().SetHolding(0, {230, 0, 0x4120, 0x0000});
        ASSERT_TRUE(root.Write(board::kModemAnalytics, "Operator A,LTE,x,-71,-95,12,3\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(root.Write(board::kGpio42Value, "0\n"));
        // Line 1: one Modbus TCP meter with one block of four holding
        // registers, and its register maps.
        ASSERT_TRUE(root.Write(
            kLineOneCfg,
            "NoOfDevices = 1;\nNoOfEMetersInLine1 = 1;\nMaxNoOfRetries = 2;\nSleepRetries = 1;\n"
            "SerialPort_1 = \"\";\nCommIP_1 = \"127.0.0.1\";\nModel_1 = \"PM5560\";\n"
            "EnergyMeterType_1 = 1;\nCommType_1 = 2;\nCommPort_1 = 1502;\nCommTimeout_1 = 1;\n"
            "MeterID_1 = 1;\nInterfaceID_1 = 1;\nSlaveID_1 = 1;\nBaudrate_1 = 9600;\n"
            "Parity_1 = 0;\nDatabits_1 = 8;\nStopbits_1 = 1;\nNoOfBlocks1_1 = 1;\n"
            "StartRegister_1_1 = 40001;\nNumberOfRegisters_1_1 = 4;\nFunctionalCode_1_1 = 3;\n"
            "StartRegister_1 = 0;\nFunctionalCode_1 = 3;\nNumberOfAlarms_1 = 0;\n"
            "NumberOfEvents_1 = 0;\n"
            "NumberOfRegisterMaps_1 = 2;\n"
            "Key_1_1 = \"voltage\";\nSelectRegister_1_1 = 40001;\nRegisterCount_1_1 = 1;\n"
            "DataType_1_1 = 3;\n"
            "Key_1_2 = \"power\";\nSelectRegister_1_2 = 40003;\nRegisterCount_1_2 = 2;\n"
            "DataType_1_2 = 1;\n"));
        // Only RS485 line 1 is a source here; a short collector pass.
        for (const char* key : {"AIODataSourceEnable", "DIODataSourceEnable",
                                "TEMPERATUREDataSourceEnable", "EMeterRS485Line2DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(kSourcesCfg, key, "0");
        }
        Set(kSourcesCfg, "NoOfEMetersInLine1", "1");
        Set(kSourcesCfg, "NoOfBlocks1_1", "1");
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        Set(board::kPellmarMqttCfg, "MainLoopWaitIntervalInMilliSeconds", "50");
        ASSERT_TRUE(capture.Subscribe(topic::kAllLocal, 2));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartQuenby();
        ASSERT_TRUE(pellmar.Start("Pellmar"));
        ASSERT_TRUE(WaitReady(pellmar, {&capture}));
    }

    // Asks the meter poller for line 1, as the request scheduler does, and
    // waits for the meter record of that request id.
    void ReadMeter(int request_id) {
        const std::string marker = ",0," + std::to_string(request_id) + ",1,";
        ASSERT_TRUE(capture.Publish(topic::kAppDataMultiReq,
                                    "<,12," + std::to_string(request_id) + ",1,>", 1));
        ASSERT_TRUE(capture
                        .WaitForMatch(topic::kEnergyMeterData,
                                      [&](const MqttMessage& m) {
                                          return m.payload.find(marker) != std::string::npos;
                                      })
                        .has_value())
            << "no meter record for request " << request_id;
    }

    std::string Sql(const std::string& sql) { return SqliteRows(root.Path(board::kRS485Db), sql); }

    ModbusTcpSim meter;
    Process corvane;
    Process pellmar;
};

TEST_F(MeterToServer, RegistersReachTheServerAndTheRowIsMarkedDelivered) {
    ReadMeter(1);
    ASSERT_TRUE(server.WaitForCount(1));
    const HttpRequest request = server.Requests()[0];
    // The meter's words E6, 0, 4120, 0 as the named values 230 and 10.0000.
    EXPECT_NE(request.body.find(",<,230,10.0000,>,0,>,"), std::string::npos) << request.body;
    EXPECT_EQ(request.body.rfind("<,SITE0001,", 0), 0u) << request.body;
    EXPECT_NE(request.body.find(",PM5560,"), std::string::npos);
    EXPECT_EQ(RecordNumberOf(request.body), 1);
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select TxStatus from EnergyMeter_RS485_table "
                   "where RecordNumber=1") == "255";
    })) << Sql("select RecordNumber, TxStatus from EnergyMeter_RS485_table");
}

TEST_F(MeterToServer, RowsWaitWhileTheServerIsDownAndAllArriveInOrder) {
    ReadMeter(1);
    ASSERT_TRUE(server.WaitForCount(1));
    ASSERT_TRUE(WaitUntil([&] {
        return Sql("select TxStatus from EnergyMeter_RS485_table "
                   "where RecordNumber=1") == "255";
    }));
    server.Stop();
    const size_t failures_before = capture.Count(topic::kRS485SendStatus);
    for (int request_id = 2; request_id <= 4; ++request_id) {
        meter.Device().SetHolding(0, static_cast<uint16_t>(230 + request_id));
        ReadMeter(request_id);
    }
    ASSERT_TRUE(
        WaitUntil([&] { return Sql("select count(*) from EnergyMeter_RS485_table") == "4"; }));
    // The forwarder keeps answering 0 and the rows stay unsent.
    ASSERT_TRUE(capture.WaitForCount(topic::kRS485SendStatus, failures_before + 2));
    for (const MqttMessage& ack : capture.Messages(topic::kRS485SendStatus)) {
        if (ack.payload.find(",2,") != std::string::npos) {
            EXPECT_NE(ack.payload.find(",2,0,"), std::string::npos) << ack.payload;
        }
    }
    EXPECT_EQ(Sql("select RecordNumber, TxStatus from EnergyMeter_RS485_table where "
                  "RecordNumber > 1 order by RecordNumber"),
              "2|0\n3|0\n4|0");
    EXPECT_EQ(server.Count(), 1u);

    ASSERT_TRUE(server.Start());
    // Four rows, each on its own send pass.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Sql("select count(*) from EnergyMeter_RS485_table "
                       "where TxStatus=255") == "4";
        },
        2 * kMustCome))
        << Sql("select RecordNumber, TxStatus from EnergyMeter_RS485_table");
    // Every row arrived, in order, each with its own reading.
    std::vector<int> order;
    for (const HttpRequest& request : server.Requests()) {
        int number = RecordNumberOf(request.body);
        if (order.empty() || order.back() != number) {
            order.push_back(number);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    for (const HttpRequest& request : server.Requests()) {
        const int number = RecordNumberOf(request.body);
        EXPECT_NE(request.body.find(",<," + std::to_string(230 + (number == 1 ? 0 : number)) +
                                    ",10.0000,>,"),
                  std::string::npos)
            << request.body;
    }
}

// A meter whose record joins its register blocks with "," (the block
// separator) and writes each register it cannot read as "," (the failure
// text): 20 blocks (the poller's most per meter), the last of which names no
// register, make a row of 59 fields. The collector stores the record, and its
// row reaches the HTTP server and the server's TLS broker and is marked
// delivered, as does the meter's next row.
class ManyBlocksToBothServers : public QuenbyRig {
  protected:
    static constexpr int kBlocks = 20;
    static constexpr int kUnreadRegisters = 12;

    void SetUp() override {
        for (const char* program : {"Corvane", "Pellmar", "Ostrel", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Set(kFixedPacketCfg, "EnableJSON", "0");
        Set(kFixedPacketCfg, "MultiblockEnable", "1");
        Set(kFixedPacketCfg, "MultiBlockEnable", "1");
        Set(kFixedPacketCfg, "BlockSeperatorCharacter", "\",\"");
        Set(kFixedPacketCfg, "FailureDataCharacter", "\",\"");
        Set(kSourcesCfg, "NoOfSources", "3");
        // One Modbus TCP meter: 19 blocks of two holding registers each, and
        // one block below the first holding register.
        pellmar_it::TestMeter device;
        device.comm_type = 2;
        device.port = 1502;
        for (int b = 0; b < kBlocks - 1; ++b) {
            device.blocks.push_back({40001 + 2 * b, 2, 3});
        }
        device.blocks.push_back({40000, kUnreadRegisters, 3});
        ASSERT_TRUE(root.Write(kLineOneCfg, pellmar_it::DeviceFile(1, {device})));
        ASSERT_TRUE(meter.Start(1502));
        for (int r = 0; r < 2 * kBlocks; ++r) {
            meter.Device().SetHolding(r, static_cast<uint16_t>(0x100 + r));
        }
        ASSERT_TRUE(root.Write(board::kModemAnalytics, "Operator A,LTE,x,-71,-95,12,3\n"));
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(root.Write(board::kGpio42Value, "0\n"));
        for (const char* key : {"AIODataSourceEnable", "DIODataSourceEnable",
                                "TEMPERATUREDataSourceEnable", "EMeterRS485Line2DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            Set(kSourcesCfg, key, "0");
        }
        Set(kSourcesCfg, "EMeterRS485Line1DataSourceEnable", "1");
        Set(kSourcesCfg, "NoOfEMetersInLine1", "1");
        Set(kSourcesCfg, "NoOfBlocks1_1", std::to_string(kBlocks));
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        Set(board::kPellmarMqttCfg, "MainLoopWaitIntervalInMilliSeconds", "50");

        // The server's TLS broker and Ostrel's login to it.
        ASSERT_TRUE(MakeTestCertificates(root.Path(ostrel_rig::kCertDir), &certs));
        ASSERT_EQ(root.SetConfigValue(ostrel_rig::kExternalCfg, "password",
                                      std::string("\"") + ostrel_rig::kPassword + "\""),
                  1);
        external = std::make_unique<TlsBroker>(certs, ostrel_rig::PasswordBroker());
        ASSERT_TRUE(external->Start());
        ASSERT_TRUE(external_server.Connect());
        ASSERT_TRUE(external_server.Subscribe(topic::kExternalAll, 2));
        ASSERT_TRUE(capture.Subscribe(topic::kAllLocal, 2));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartQuenby();
        ASSERT_TRUE(ostrel.Start("Ostrel", {"OstrelApp"}));
        ASSERT_TRUE(WaitReady(ostrel, {nullptr, &broker, external.get()}));
        ASSERT_TRUE(pellmar.Start("Pellmar"));
        ASSERT_TRUE(WaitReady(pellmar, {&capture}));
    }

    std::string Sql(const std::string& sql) { return SqliteRows(root.Path(board::kRS485Db), sql); }

    ModbusTcpSim meter;
    TlsCertificates certs;
    std::unique_ptr<TlsBroker> external;
    MqttCapture external_server{"127.0.0.1", 1884};
    Process corvane;
    Process pellmar;
    Process ostrel;
};

TEST_F(ManyBlocksToBothServers, RowWithItsBlocksJoinedByCommasAndTheNextRowAreDelivered) {
    for (int request_id = 1; request_id <= 2; ++request_id) {
        SCOPED_TRACE(request_id);
        const std::string marker = ",0," + std::to_string(request_id) + ",1,";
        ASSERT_TRUE(capture.Publish(topic::kAppDataMultiReq,
                                    "<,12," + std::to_string(request_id) + ",1,>", 1));
        const auto record = capture.WaitForMatch(
            topic::kEnergyMeterData,
            [&](const MqttMessage& m) { return m.payload.find(marker) != std::string::npos; });
        ASSERT_TRUE(record.has_value()) << "no meter record for request " << request_id;
        // Every block in the one record, the blocks joined by ",", the
        // unread registers written as ",".
        std::string unread = "40000-" + std::to_string(kUnreadRegisters) + "-,";
        for (int r = 1; r < kUnreadRegisters; ++r) {
            unread += "-,";
        }
        EXPECT_NE(record->payload.find("\"40001-2-100-101,40003-2-102-103,"), std::string::npos)
            << record->payload;
        EXPECT_NE(record->payload.find(",40037-2-124-125," + unread + "\""), std::string::npos)
            << record->payload;

        // The row reaches both servers and is marked delivered.
        ASSERT_TRUE(WaitUntil([&] {
            return Sql("select TxStatus from EnergyMeter_RS485_table where RecordNumber=" +
                       std::to_string(request_id)) == "255";
        })) << Sql("select * from EnergyMeter_RS485_table")
            << "\n"
            << corvane.Stdout().substr(0, 4000);
        auto numbered = [&](const std::string& document) {
            return RecordNumberOf(document) == request_id;
        };
        ASSERT_TRUE(WaitUntil([&] {
            const auto requests = server.Requests();
            return std::any_of(requests.begin(), requests.end(),
                               [&](const HttpRequest& r) { return numbered(r.body); });
        })) << "no HTTP document of row "
            << request_id;
        ASSERT_TRUE(WaitUntil([&] {
            const auto documents = external_server.Messages(topic::kExternalRS485);
            return std::any_of(documents.begin(), documents.end(),
                               [&](const MqttMessage& m) { return numbered(m.payload); });
        })) << "no external document of row "
            << request_id;
    }
    // Neither forwarder refused a row, and each acknowledged each with 255.
    EXPECT_EQ(quenby.CountOutput("DbPacket refused"), 0);
    EXPECT_EQ(ostrel.CountOutput("DbPacket refused"), 0);
    for (int number = 1; number <= 2; ++number) {
        const std::string status = "," + std::to_string(number) + ",255,";
        size_t delivered = 0;
        for (const MqttMessage& ack : capture.Messages(topic::kRS485SendStatus)) {
            delivered += ack.payload.find(status) != std::string::npos ? 1 : 0;
        }
        EXPECT_GE(delivered, 2u) << number;
    }
}

}  // namespace
}  // namespace quenbytest
