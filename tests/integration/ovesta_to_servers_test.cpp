// A temperature record's whole road under every HoldPrevState: the
// temperature service (Ovesta) answers a data request with its sensors'
// readings, the collector (Corvane) stores the record in its temperature
// ring, and the HTTP forwarder (Quenby) or the MQTT forwarder (Ostrel)
// delivers the row, which is then marked delivered.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/ostrel_rig.h"
#include "tests/integration/source_to_server_rig.h"

namespace {

using namespace gwtest;

// Serves twice: LayOutOvesta appends it to "config" to find the file in the source tree, and the
// same path then names the copy in the root that each case edits.
constexpr const char* kGeneric = "/root/OvestaAppComponent/etc/Config/OvestaAppGeneric.cfg";

// HoldPrevState and the values the row stores: 0 packs four positions, 1
// (and any other value) the configured sensors.
struct HoldCase {
    const char* hold;
    // The readings joined by "-". Leading blanks of a sensor file stay and its line end goes, so
    // "21.5\n" and "  22.06" give "21.5-  22.06"; with 0, two empty positions add "--".
    const char* values;
};
constexpr HoldCase kHoldCases[] = {
    {"0", "21.5-  22.06--"}, {"1", "21.5-  22.06"}, {"2", "21.5-  22.06"}};

// Ovesta's own files and two sensors in `root`.
void LayOutOvesta(TempRoot& root) {
    // A failed ASSERT leaves only this helper, not its caller, so callers must check
    // HasFatalFailure() before they go on.
    for (const char* file : {board::kOvestaParametersCfg, kGeneric,
                             "/root/OvestaAppComponent/etc/Config/OvestaAppTopics.cfg"}) {
        const auto text = ReadFileText(SourcePath(std::string("config") + file));
        ASSERT_TRUE(text.has_value()) << file;
        ASSERT_TRUE(root.Write(file, *text));
    }
    // Must match the two sensor files written below.
    ASSERT_EQ(root.SetConfigValue(board::kOvestaParametersCfg, "NoOfTemperatureSensors", "2"), 1);
    ASSERT_TRUE(root.Write(board::OneWireSensorFile("28.0000056A1B2C"), "21.5\n"));
    ASSERT_TRUE(root.Write(board::OneWireSensorFile("28.0000056A1B2D"), "  22.06"));
    ASSERT_TRUE(root.Write(board::GpioDir(board::kOneWirePowerGpio) + "direction", "in"));
    ASSERT_TRUE(root.Write(board::GpioDir(board::kOneWirePowerGpio) + "value", "1"));
}

std::string TemperatureRows(TempRoot& root, const std::string& sql) {
    return SqliteRows(root.Path(board::kTemperatureDb), sql);
}

// Runs one collector, database and HTTP server through all cases; only Ovesta is restarted, so
// record numbers and the server's request list keep growing from case to case.
class TemperatureToHttpServer : public quenbytest::SourceToServerRig {
  protected:
    TemperatureToHttpServer()
        : SourceToServerRig("Ovesta", "TEMPERATUREDataSourceEnable", board::kTemperatureDb) {}

    void PrepareSource() override {
        LayOutOvesta(root);
        if (HasFatalFailure()) {
            return;
        }
        // The first case's value has to be in place here, because the test's loop starts no
        // service of its own for that case.
        Set(kGeneric, "HoldPrevState", kHoldCases[0].hold);
    }
};

TEST_F(TemperatureToHttpServer, EveryHoldPrevStateIsStoredPostedAndMarkedDelivered) {
    int number = 0;
    for (const HoldCase& c : kHoldCases) {
        SCOPED_TRACE(std::string("HoldPrevState ") + c.hold);
        if (number > 0) {  // the first case's service started with the rig
            // The value is changed while Ovesta is down, so that the new run begins with it.
            ASSERT_TRUE(source.Stop().has_value());
            Set(kGeneric, "HoldPrevState", c.hold);
            ASSERT_TRUE(source.Start("Ovesta"));
            ASSERT_TRUE(WaitReady(source, {nullptr, &broker}));
        }
        ++number;
        // Gives 21, 22 and 23, which never equal the record numbers 1 to 3, so a mix-up of the two
        // would show.
        const int request_id = 20 + number;
        ASSERT_TRUE(
            capture.Publish(topic::kAppDataReq, "<,15," + std::to_string(request_id) + ",>", 2));
        // The count is cumulative: the second case waits for two requests and then reads its own
        // at index 1.
        ASSERT_TRUE(server.WaitForCount(static_cast<size_t>(number)));
        const std::string where =
            " from Temperature_table where RecordNumber=" + std::to_string(number);
        // Polled, since the server can hold the request before the row is marked.
        EXPECT_TRUE(WaitUntil([&] { return Sql("select TxStatus" + where) == "255"; }))
            << Sql("select * from Temperature_table") << corvane.Stdout();
        // The shell parts columns with "|", so the second case expects "21.5-  22.06|22".
        EXPECT_EQ(Sql("select TemperatureValues, TemperatureRequestId" + where),
                  std::string(c.values) + "|" + std::to_string(request_id));
        const HttpRequest request = server.Requests()[static_cast<size_t>(number - 1)];
        EXPECT_NE(request.body.find("\"request_id\":" + std::to_string(request_id)),
                  std::string::npos)
            << request.body;
        // The second sensor's value alone, without the empty positions after it.
        EXPECT_NE(request.body.find("22.06"), std::string::npos) << request.body;
        EXPECT_EQ(request.body.find("22.06-"), std::string::npos) << request.body;
    }
    EXPECT_EQ(corvane.CountOutput("Failure: Fail to write TEMPERATURE Database"), 0);
}

// Brings up everything except Ovesta, which the test starts and stops once per case.
class TemperatureToMqttServer : public ostrel_rig::OstrelRig {
  protected:
    void SetUp() override {
        for (const char* program : {"Corvane", "Ovesta", "sqlite3"}) {
            ASSERT_TRUE(RequireProgram(program));
        }
        OstrelRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        LayOutOvesta(root);
        if (HasFatalFailure()) {
            return;
        }
        // With the other sources off, temperature is the one enabled among these keys when the
        // collector starts.
        for (const char* key :
             {"AIODataSourceEnable", "DIODataSourceEnable", "EMeterRS485Line1DataSourceEnable",
              "EMeterRS485Line2DataSourceEnable", "EMeterRS232Line1DataSourceEnable",
              "SNMPLine1DataSourceEnable"}) {
            ASSERT_EQ(root.SetConfigValue(board::kDataSourcesCfg, key, "0"), 1) << key;
        }
        ASSERT_EQ(root.SetConfigValue(board::kDataSourcesCfg, "TEMPERATUREDataSourceEnable", "1"),
                  1);
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        ASSERT_EQ(
            root.SetConfigValue(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100"), 1);
        // The brokers' clients and the forwarder are up before the collector, and the test sends
        // no request until SetUp has ended.
        ASSERT_TRUE(StartExternal());
        ASSERT_TRUE(ConnectCollector());
        ASSERT_TRUE(StartOstrel());
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
    }

    Process corvane;
    Process ovesta;
};

TEST_F(TemperatureToMqttServer, EveryHoldPrevStateIsStoredRelayedAndMarkedDelivered) {
    int number = 0;
    for (const HoldCase& c : kHoldCases) {
        SCOPED_TRACE(std::string("HoldPrevState ") + c.hold);
        // Ovesta is not running at this point in any pass: SetUp leaves it unstarted and each pass
        // ends by stopping it.
        ASSERT_EQ(root.SetConfigValue(kGeneric, "HoldPrevState", c.hold), 1);
        ASSERT_TRUE(ovesta.Start("Ovesta"));
        // The request below is published once and not repeated, so the service must be ready
        // first.
        ASSERT_TRUE(WaitReady(ovesta, {nullptr, &local}));
        ++number;
        const int request_id = 30 + number;
        // Drops the previous case's messages; otherwise WaitFor could return an old record. The
        // HTTP test counts requests instead.
        server.Clear();
        ASSERT_TRUE(
            collector.Publish(topic::kAppDataReq, "<,15," + std::to_string(request_id) + ",>", 2));
        const auto doc = server.WaitFor(topic::kExternalTemperature);
        ASSERT_TRUE(doc.has_value()) << corvane.Stdout();
        // The commas on both sides make this an exact field match: ",21.5-  22.06," is not found
        // in a record that holds "21.5-  22.06--".
        EXPECT_NE(doc->payload.find(std::string(",") + c.values + ","), std::string::npos)
            << doc->payload;
        // The collector and its database outlive the restarts of Ovesta, so the row number follows
        // the case number.
        const std::string where =
            " from Temperature_table where RecordNumber=" + std::to_string(number);
        EXPECT_TRUE(WaitUntil([&] {
            return TemperatureRows(root, "select TxStatus" + where) == "255";
        })) << TemperatureRows(root, "select * from Temperature_table");
        EXPECT_EQ(TemperatureRows(root, "select TemperatureValues, TemperatureRequestId" + where),
                  std::string(c.values) + "|" + std::to_string(request_id));
        // Leaves the configuration free for the next case's value.
        ASSERT_TRUE(ovesta.Stop().has_value());
    }
    EXPECT_EQ(corvane.CountOutput("Failure: Fail to write TEMPERATURE Database"), 0);
}

}  // namespace
