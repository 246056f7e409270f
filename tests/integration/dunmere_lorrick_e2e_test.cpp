// The SNMP and RS232 records' whole road: the request scheduler's requests
// (in its form, on the topics of the shipped collector file it reads) reach
// the SNMP poller (Dunmere, against a real snmpd) and the RS232 poller
// (Lorrick, against a simulated RTU device on a pty); the collector (Corvane)
// stores each record in its ring, the HTTP forwarder (Quenby) posts the
// document to a real HTTP server, and the row is marked delivered.
#include "tests/integration/quenby_rig.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/snmpd.h"

namespace quenbytest {
namespace {

using namespace gwtest;

class PollersToServer : public QuenbyRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Dunmere", "Lorrick", "snmpd", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        QuenbyRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        for (const char* key :
             {"AIODataSourceEnable", "DIODataSourceEnable", "TEMPERATUREDataSourceEnable",
              "EMeterRS485Line1DataSourceEnable", "EMeterRS485Line2DataSourceEnable"}) {
            Set(kSourcesCfg, key, "0");
        }
        Set(kSourcesCfg, "EMeterRS232Line1DataSourceEnable", "1");
        Set(kSourcesCfg, "SNMPLine1DataSourceEnable", "1");
        Set(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100");
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_TRUE(capture.Subscribe(topic::kAllLocal, 2));

        ASSERT_TRUE(agent.Start(16161, "gorvex",
                                {{".1.3.6.1.4.1.99999.1.0", "integer", "42"},
                                 {".1.3.6.1.4.1.99999.2.0", "unsigned", "230"},
                                 {".1.3.6.1.4.1.99999.3.0", "integer", "-5"}}));
        ASSERT_TRUE(
            pty.Start(root.Path(board::kSerialRS232), root.Path(board::kSerialRS232Device)));
        device.Slave(1).SetHolding(0, {0x000A, 0x01FF});
        ASSERT_TRUE(device.Start(pty.B()));

        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartQuenby();
        Process::Options options;
        options.env = agent.ClientEnvironment();
        ASSERT_TRUE(dunmere.Start("Dunmere", {}, options));
        ASSERT_TRUE(WaitReady(dunmere));
        ASSERT_TRUE(lorrick.Start("Lorrick"));
        ASSERT_TRUE(WaitReady(lorrick, {nullptr, &broker}));
    }

    // A topic of the collector's file, which the request scheduler reads as its own.
    std::string SchedulerTopic(const char* key) {
        std::string value = root.GetConfigValue(board::kCorvaneMqttCfg, key).value_or("");
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }

    std::string Sql(const char* db, const std::string& sql) {
        return SqliteRows(root.Path(db), sql);
    }

    // The body of the first document the server got that holds `text`.
    std::string Document(const std::string& text) {
        std::string found;
        WaitUntil([&] {
            for (const HttpRequest& r : server.Requests()) {
                if (r.body.find(text) != std::string::npos) {
                    found = r.body;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    SnmpAgent agent;
    PtyPair pty;
    ModbusRtuSim device;
    Process corvane;
    Process dunmere;
    Process lorrick;
};

TEST_F(PollersToServer, SchedulerRequestsGiveStoredDeliveredRows) {
    ASSERT_TRUE(
        capture.Publish(SchedulerTopic("AppDataMultiReqPublishTopicRS232"), "<,13,1,1,>", 1));
    ASSERT_TRUE(
        capture.Publish(SchedulerTopic("AppDataMultiReqPublishTopicSNMP"), "<,14,1,1,1,>", 1));

    EXPECT_TRUE(WaitUntil([&] {
        return Sql(board::kRS232Db, "select TxStatus from RS232_table where RecordNumber=1") ==
               "255";
    })) << Sql(board::kRS232Db, "select * from RS232_table");
    EXPECT_EQ(Sql(board::kRS232Db,
                  "select RecordSiteID, MeterRecordType, MeterRequestId, MeterID, MeterModel, "
                  "SlaveID, RegisterStatus, StartRegister, FunctionCode, NoOfRegisters, "
                  "RegisterData from RS232_table"),
              "SITE0001|0|1|1|RTU-232|1|255|0|3|2|0-A-1-FF");
    EXPECT_TRUE(WaitUntil([&] {
        return Sql(board::kSNMPDb, "select TxStatus from SNMP_table where RecordNumber=1") == "255";
    })) << Sql(board::kSNMPDb, "select * from SNMP_table");
    EXPECT_EQ(Sql(board::kSNMPDb,
                  "select RecordDeviceID, DeviceRecordType, DeviceRequestId, InterfaceId, "
                  "SNMPDeviceID, DeviceName, DeviceType, DeviceIPAddress, DevicePort, "
                  "DeviceStatus, DeviceData from SNMP_table"),
              "GW0001|0|1|1|1|UPS-1|UPS|127.0.0.1:16161|16161|255|"
              ".1.3.6.1.4.1.99999.1:42-.1.3.6.1.4.1.99999.2:230-.1.3.6.1.4.1.99999.3:-5");

    const std::string rs232 = Document("0-A-1-FF");
    EXPECT_NE(rs232.find("\"request_id\":1"), std::string::npos) << rs232;
    const std::string snmp = Document("99999.2:230");
    EXPECT_NE(snmp.find("\"device_name\":\"UPS-1\""), std::string::npos) << snmp;
    EXPECT_NE(snmp.find("\"device_ip\":\"127.0.0.1:16161\""), std::string::npos) << snmp;
    EXPECT_NE(snmp.find("\"response_code\":255"), std::string::npos) << snmp;
}

// A device answering a STRING value: snmpget prints it in double quotes,
// which the record must not carry into the collector's ring.
TEST_F(PollersToServer, AStringValueIsStoredAndDelivered) {
    agent.Stop();
    ASSERT_TRUE(agent.Start(16161, "gorvex",
                            {{".1.3.6.1.4.1.99999.1.0", "integer", "42"},
                             {".1.3.6.1.4.1.99999.2.0", "unsigned", "230"},
                             {".1.3.6.1.4.1.99999.3.0", "octet_str", "\"on line\""}}));
    ASSERT_TRUE(
        capture.Publish(SchedulerTopic("AppDataMultiReqPublishTopicSNMP"), "<,14,1,1,1,>", 1));
    EXPECT_TRUE(WaitUntil([&] {
        return Sql(board::kSNMPDb, "select TxStatus from SNMP_table where RecordNumber=1") == "255";
    })) << Sql(board::kSNMPDb, "select * from SNMP_table");
    EXPECT_EQ(
        Sql(board::kSNMPDb, "select DeviceStatus, DeviceData from SNMP_table"),
        "255|.1.3.6.1.4.1.99999.1:42-.1.3.6.1.4.1.99999.2:230-.1.3.6.1.4.1.99999.3:'on line'");
    const std::string snmp = Document("'on line'");
    EXPECT_NE(snmp.find("\"device_name\":\"UPS-1\""), std::string::npos) << snmp;
}

}  // namespace
}  // namespace quenbytest
