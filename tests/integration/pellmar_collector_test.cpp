// Pellmar and the record collector together: the meter data records the
// poller publishes are stored as rows of the collector's RS485 ring.
#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;

class PellmarWithCollector : public PellmarRig {
  protected:
    // The RS485 ring's rows as the sqlite3 shell prints them.
    std::string Rows() {
        Process sqlite;
        if (!sqlite.Start("sqlite3",
                          {root.Path(board::kRS485Db), "SELECT * FROM EnergyMeter_RS485_table;"})) {
            return "";
        }
        sqlite.WaitForExit();
        return sqlite.Stdout();
    }

    Process corvane;
};

TEST_F(PellmarWithCollector, MeterRecordsAreStoredByTheCollector) {
    ASSERT_TRUE(RequireProgram("Corvane"));
    ASSERT_TRUE(RequireProgram("sqlite3"));
    WriteDevices(
        {{1, 1, 1, 0, {{40001, 4, 3}, {30001, 2, 4}}, ""}, {1, 2, 2, 0, {{40011, 3, 3}}, ""}});
    rtu.Slave(1).SetHolding(0, {0xA, 0xB, 0xC, 0xD});
    rtu.Slave(1).SetInput(0, {1, 2});
    rtu.Slave(2).SetSilent(true);
    ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,41,1,>", 1));
    ASSERT_TRUE(cap.WaitForCount(kType0Topic, 2));
    // Both the read meter and the failed one become rows.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string rows = Rows();
        return rows.find("40001-4-A-B-C-D#30001-2-1-2") != std::string::npos &&
               rows.find("40011-3-ERR-ERR-ERR") != std::string::npos;
    })) << Rows()
        << corvane.Stdout().substr(corvane.Stdout().size() > 3000 ? corvane.Stdout().size() - 3000
                                                                  : 0);
    corvane.Stop();
}

// A meter whose blocks are separated by "," in quotes (BlockSeperatorCharacter
// "\",\"") writes each block as a quoted field of its own, between the
// register marks. The collector takes one value per field: a column file that
// names a column per block stores one block per column; one that does not
// match fails at the insert and stores nothing.
class PellmarBlocksInColumns : public PellmarWithCollector {
  protected:
    static constexpr const char* kColumnsCfg =
        "/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseColumnsConfig.cfg";

    void SetUp() override {
        PellmarWithCollector::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(RequireProgram("Corvane"));
        ASSERT_TRUE(RequireProgram("sqlite3"));
        SetFixed("MultiblockEnable", "1");
        SetFixed("BlockSeperatorCharacter", "\"\\\",\\\"\"");
        WriteDevices({{1, 1, 1, 0, {{40001, 2, 3}, {40003, 2, 3}, {30001, 2, 4}}, ""}});
        rtu.Slave(1).SetHolding(0, {0xA, 0xB, 0xC, 0xD});
        rtu.Slave(1).SetInput(0, {1, 2});
        ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
        // The collector's send pass: the network up, the modem read, a short loop.
        ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
        ASSERT_TRUE(root.Write(board::kModemAnalytics, "Operator A,LTE,x,-71,-95,12,3\n"));
        ASSERT_TRUE(root.Write(board::kGpio42Value, "0\n"));
        ASSERT_EQ(
            root.SetConfigValue(board::kCorvaneGenericCfg, "MainWhileLoopSleepInterval", "100"), 1);
    }

    // Gives the register data two more columns after its own, one per block.
    void ColumnPerBlock() {
        std::string columns = root.Read(kColumnsCfg).value_or("");
        const std::string data = "RegisterData = TEXT\n";
        const size_t at = columns.find(data);
        ASSERT_NE(at, std::string::npos) << columns;
        columns.insert(at + data.size(), "RegisterData2 = TEXT\nRegisterData3 = TEXT\n");
        ASSERT_TRUE(root.Write(kColumnsCfg, columns));
    }

    // Starts both daemons and has the meter read once; the meter's record
    // holds its three blocks as fields of their own.
    void ReadTheMeter() {
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        StartPellmar(pellmar);
        ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,41,1,>", 1));
        const auto record = cap.WaitFor(kType0Topic);
        ASSERT_TRUE(record.has_value());
        ASSERT_NE(
            record->payload.find("\"<\",\"40001-2-A-B\",\"40003-2-C-D\",\"30001-2-1-2\",\">\","),
            std::string::npos)
            << record->payload;
    }

    std::string Sql(const std::string& sql) { return SqliteRows(root.Path(board::kRS485Db), sql); }
};

TEST_F(PellmarBlocksInColumns, EachBlockIsStoredInAColumnOfItsOwn) {
    ColumnPerBlock();
    ReadTheMeter();
    const std::string columns =
        "select RequestId, RegisterStartMark, RegisterData, RegisterData2, RegisterData3, "
        "RegisterEndMark, AlarmStatus, TxStatus, TxStatusTime, EndMark "
        "from EnergyMeter_RS485_table";
    EXPECT_TRUE(WaitUntil([&] { return !Sql(columns).empty(); })) << corvane.Stdout();
    EXPECT_EQ(Sql(columns), "41|<|40001-2-A-B|40003-2-C-D|30001-2-1-2|>|0|0|00:00:00|>");
    // Told at start for what it is: the column file fits records whose
    // register data spans two more fields, as this meter's does.
    EXPECT_EQ(corvane.CountOutput("will not be stored"), 0);
    EXPECT_EQ(corvane.CountOutput(
                  "Note: RS485 records give 36 values (register data in one field) under these "
                  "settings and the RS485 column file names 38 columns: only RS485 records whose "
                  "register data or model name (written with \",\") span 2 more fields are "
                  "stored"),
              1);
    // The row's DbPacket keeps its columns: the control file's register
    // columns (the mark, the first block, the mark) where they always stand.
    const auto packet = cap.WaitFor(topic::kRS485DbPacket);
    ASSERT_TRUE(packet.has_value());
    EXPECT_NE(packet->payload.find(",<,40001-2-A-B,>,"), std::string::npos) << packet->payload;
    corvane.Stop();
}

// A model of `EM","6400` is written as two texts: with a column more after
// the model's, the record is stored, the model in two columns.
TEST_F(PellmarBlocksInColumns, AModelWithAQuotedCommaIsStoredInTwoColumns) {
    ColumnPerBlock();
    std::string columns = root.Read(kColumnsCfg).value_or("");
    const std::string model = "MeterModel = TEXT\n";
    const size_t at = columns.find(model);
    ASSERT_NE(at, std::string::npos) << columns;
    columns.insert(at + model.size(), "MeterModel2 = TEXT\n");
    ASSERT_TRUE(root.Write(kColumnsCfg, columns));
    std::string devices = root.Read(board::kLine1DevicesCfg).value_or("");
    const std::string shipped = "Model_1 = \"M1\";";
    const size_t model_at = devices.find(shipped);
    ASSERT_NE(model_at, std::string::npos) << devices;
    devices.replace(model_at, shipped.size(), "Model_1 = \"EM\\\",\\\"6400\";");
    ASSERT_TRUE(root.Write(board::kLine1DevicesCfg, devices));
    ReadTheMeter();
    const std::string row =
        "select RequestId, MeterModel, MeterModel2, MeterType, SlaveID, RegisterData, "
        "RegisterData3, TxStatus, EndMark from EnergyMeter_RS485_table";
    EXPECT_TRUE(WaitUntil([&] { return !Sql(row).empty(); })) << corvane.Stdout();
    EXPECT_EQ(Sql(row), "41|EM|6400|1|1|40001-2-A-B|30001-2-1-2|0|>");
    EXPECT_EQ(corvane.CountOutput("RS485 record refused"), 0);
    corvane.Stop();
}

TEST_F(PellmarBlocksInColumns, AColumnFileThatDoesNotMatchFailsAtTheInsert) {
    ReadTheMeter();
    // The shipped file names one column for the register data.
    ASSERT_TRUE(corvane.WaitForOutputLine(
        "Fail to insert record with ID-1 :Error message: 38 values for 36 columns"))
        << corvane.Stdout();
    EXPECT_TRUE(corvane.WaitForOutputLine("DECREMENTED RECORD NUMBER: 0"));
    EXPECT_TRUE(WaitUntil([&] {
        return root.Read(board::kCorvaneLog).value_or("").find("can't insert record into table") !=
               std::string::npos;
    }));
    EXPECT_EQ(Sql("select count(*) from EnergyMeter_RS485_table"), "0");
    EXPECT_EQ(corvane.CountOutput("RS485 record refused"), 0);
    corvane.Stop();
}

}  // namespace
}  // namespace pellmar_it
