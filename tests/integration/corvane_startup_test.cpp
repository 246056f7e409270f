// The collector (Corvane) at its edges: start-up with files missing or
// settings it cannot honour, records it could never forward, a restart in the
// middle of a burst, and acknowledgements that name the wrong row.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/corvane_rig.h"
#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

const char* kSources = board::kDataSourcesCfg;
const char* kGeneric = board::kCorvaneGenericCfg;
const char* kAioDb = board::kAIODb;
const std::string kAioCtrl = std::string(board::kCorvaneConfigDir) + "AIOPerDatabaseCtrlConfig.cfg";

std::string AioRecord(int request_id, const std::string& values = "1.0_2.0") {
    return "\"<\",\"K718\",0," + std::to_string(request_id) + ",55,\"" + values +
           "\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
}

class CorvaneEdges : public CorvaneRig {
  protected:
    void SetUp() override {
        CorvaneRig::SetUp();
        if (HasFatalFailure())
            return;
        // The AIO source alone: the polled sources close the send gate.
        for (const char* key : {"DIODataSourceEnable", "TEMPERATUREDataSourceEnable",
                                "EMeterRS485Line1DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            ASSERT_EQ(root.SetConfigValue(kSources, key, "0"), 1) << key;
    }

    std::string Sql(const std::string& sql) { return SqliteRows(root.Path(kAioDb), sql); }
};

// Each case starts the collector with one file or setting it cannot use as
// it is: it names the file and where it looked, goes on, and never spins.
TEST_F(CorvaneEdges, StartUpNamesWhatItCannotUseAndDoesNotSpin) {
    struct Case {
        const char* what;
        const char* remove;     // a board file taken away
        const char* set_key;    // or a key of the topic file set ...
        const char* set_value;  // ... to this
        std::vector<std::string> lines;
    };
    const std::string generic_at = "cannot read " + root.Path(kGeneric);
    const std::string topics_at = "cannot read " + root.Path(board::kCorvaneMqttCfg);
    const Case cases[] = {
        {"no generic file",
         kGeneric,
         nullptr,
         nullptr,
         {generic_at, "MainWhileLoopSleepInterval and the other settings keep their defaults",
          "Warning: MainWhileLoopSleepInterval is 0 or not set in " + root.Path(kGeneric),
          "the main loop pauses 100 ms"}},
        {"no topic file",
         board::kCorvaneMqttCfg,
         nullptr,
         nullptr,
         {topics_at, "no record is received or sent"}},
        {"wildcard topic",
         nullptr,
         "SubscribeTopic1",
         "\"IOCard1/+/A/AIOData\"",
         {"Warning: SubscribeTopic1 'IOCard1/+/A/AIOData' holds a wildcard; records are matched "
          "by exact topic text and will not be handled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.remove != nullptr ? c.remove : board::kCorvaneMqttCfg;
        const std::optional<std::string> kept = root.Read(file);
        ASSERT_TRUE(kept.has_value());
        if (c.remove != nullptr) {
            ASSERT_EQ(unlink(root.Path(c.remove).c_str()), 0);
        } else {
            ASSERT_EQ(root.SetConfigValue(file, c.set_key, c.set_value), 1);
        }
        Process p;
        ASSERT_TRUE(p.Start("Corvane"));
        for (const std::string& line : c.lines)
            EXPECT_TRUE(p.WaitForOutputLine(line)) << line;
        ASSERT_TRUE(p.WaitForOutputLine("creating thread"));
        // Over two seconds the collector uses a small share of one core.
        const long before = CpuTicks(p.Pid());
        std::this_thread::sleep_for(2s);  // the share is measured over a span
        const long used = CpuTicks(p.Pid()) - before;
        EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << used << " ticks in 2 s";
        EXPECT_TRUE(p.Running());
        p.Stop();
        ASSERT_TRUE(root.Write(file, *kept));
    }
}

// A ring size beyond what a ring can count is taken at the largest ring, not
// cut to 16 bits (65537 would be a ring of one row); a record whose row could
// not fit a DbPacket is refused at intake, and the next record is stored and
// forwarded under the number the refused one did not take.
TEST_F(CorvaneEdges, RingSizeIsNeverCutAndUnforwardableRecordsAreRefused) {
    ASSERT_EQ(root.SetConfigValue(kAioCtrl, "AIMaxRowsCount", "65537"), 1);
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    EXPECT_TRUE(corvane.WaitForOutputLine("Warning: AIMaxRowsCount = 65537 in"));
    for (int id = 1; id <= 3; ++id)
        ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(id), 1));
    ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, 3));
    EXPECT_EQ(Sql("select RecordNumber, RequestId from AIO_table order by rowid"), "1|1\n2|2\n3|3");

    // 1999 characters of values fit a record (2999) and a DbPacket value
    // (1999), but not the DbPacket (2047) the row makes with its other
    // columns (about 50 characters more).
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(4, std::string(1999, '7')), 1));
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(5), 1));
    ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, 4));
    EXPECT_EQ(corvane.CountOutput("more than the 2047 a DbPacket holds"), 1);
    EXPECT_EQ(Sql("select RecordNumber, RequestId from AIO_table order by rowid"),
              "1|1\n2|2\n3|3\n4|5");
}

// An acknowledgement names a row by its record number and its read time: one
// with the number of the row in flight but another read time leaves the row
// as it was, and the row goes again.
TEST_F(CorvaneEdges, AcknowledgementWithAnotherReadTimeLeavesTheRow) {
    ASSERT_EQ(root.SetConfigValue(kSources, "AIODataSourcePerPublishInterval", "3"), 1);
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    // Sent with its terminating zero byte, as the sources send it; the
    // output that echoes it stays text.
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(1) + std::string(1, '\0'), 1));
    auto first = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(first.has_value());
    std::vector<std::string> f;
    std::stringstream fields(first->payload);
    for (std::string v; std::getline(fields, v, ',');)
        f.push_back(v);
    ASSERT_GT(f.size(), 3u);
    ASSERT_EQ(f[3], "1");
    const std::string other_time =
        f[2] == "1999-01-01 00:00:00" ? "2000-01-01 00:00:00" : "1999-01-01 00:00:00";
    const std::string row = Sql("select * from AIO_table");
    ASSERT_TRUE(
        cap.Publish(topic::kAIOSendStatus, "<," + other_time + ",1,255,01/05/2024 10:00:01,>", 1));
    EXPECT_TRUE(corvane.WaitForOutputLine("no row updated"));
    EXPECT_EQ(Sql("select * from AIO_table"), row);
    EXPECT_EQ(corvane.Stdout().find('\0'), std::string::npos);
    auto again = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->payload, first->payload);
}

// The broker keeps what is published for the collector while it is down: a
// burst interrupted by SIGKILL is stored in full after the restart, except
// at most the one record being stored at the kill. Records whose
// acknowledgements had not reached the broker when the connection died come
// again: each matches one of the newest rows and is not stored twice.
TEST_F(CorvaneEdges, RecordsPublishedAcrossAKillAreStoredOnce) {
    constexpr int kRecords = 300;
    Process second;
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    for (int id = 1; id <= kRecords; ++id)
        ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(id), 1));
    ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, 40));
    ASSERT_TRUE(corvane.Signal(SIGKILL));
    ASSERT_TRUE(corvane.WaitForExit().has_value());
    const int stored_before = corvane.CountOutput("AIO DataBase written Successfully");
    ASSERT_LT(stored_before, kRecords) << "the burst ended before the kill";

    ASSERT_TRUE(second.Start("Corvane"));
    // A last record behind the burst: the broker hands records over in order,
    // so once it is stored every record held for the collector has come.
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(kRecords + 1), 1));
    ASSERT_TRUE(WaitUntil([&] {
        return Sql("select count(*) from AIO_table where RequestId = " +
                   std::to_string(kRecords + 1)) == "1";
    }));
    std::set<int> seen;
    int duplicates = 0;
    std::stringstream rows(
        Sql("select RequestId from AIO_table where RequestId <= " + std::to_string(kRecords)));
    for (std::string v; std::getline(rows, v);)
        duplicates += seen.insert(std::stoi(v)).second ? 0 : 1;
    EXPECT_EQ(duplicates, 0);
    EXPECT_GE(seen.size(), static_cast<size_t>(kRecords - 1));
    EXPECT_LE(seen.size(), static_cast<size_t>(kRecords));

    // The same record once more, as a redelivery brings it: told, not stored.
    const char* kAgain = "AIO record already stored: not stored again";
    const int told = second.CountOutput(kAgain);
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(kRecords + 1), 1));
    EXPECT_TRUE(WaitUntil([&] { return second.CountOutput(kAgain) == told + 1; }));
    EXPECT_EQ(
        Sql("select count(*) from AIO_table where RequestId = " + std::to_string(kRecords + 1)),
        "1");

    // A redelivery brings every unacknowledged record, not only the newest:
    // one a few rows back is told as well.
    const std::string back = std::to_string(kRecords - 5);
    ASSERT_EQ(Sql("select count(*) from AIO_table where RequestId = " + back), "1");
    ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(kRecords - 5), 1));
    EXPECT_TRUE(WaitUntil([&] { return second.CountOutput(kAgain) == told + 2; }));
    EXPECT_EQ(Sql("select count(*) from AIO_table where RequestId = " + back), "1");
}

// The shipped configuration, every source enabled as shipped.
class CorvaneColumnCheck : public CorvaneRig {};

// A column file names one column per value its source's records give, and
// that count follows the identifier settings: the shipped column files match
// DeviceIDEnable 1 and SiteIDEnable 1. Each enabled source whose count then
// differs is named at start with both counts, printed and logged; with the
// shipped settings none is. An AIO, DIO or Temperature record gives exactly
// that count, so any difference means none of its records is stored. An
// RS485, RS232 or SNMP record gives at least that count (its register data
// and its configured texts each in one field; written with "," they give
// more), so only a column file with fewer columns means that; one with more
// is told for what it is.
TEST_F(CorvaneColumnCheck, StartUpNamesEachSourceWhoseColumnFileDoesNotMatchItsRecords) {
    const auto line = [](const char* name, int values, int columns) {
        const std::string src = name;
        const bool polled = src == "RS485" || src == "RS232" || src == "SNMP";
        const std::string counts = src + " records give " + std::to_string(values) + " values" +
                                   (polled ? " (register data in one field)" : "") +
                                   " under these settings and the " + src + " column file names " +
                                   std::to_string(columns) + " columns: ";
        if (polled && columns > values) {
            const std::string texts = src == "SNMP"    ? "data, device name or type"
                                      : src == "RS232" ? "data or model name"
                                                       : "register data or model name";
            const int more = columns - values;
            return "Note: " + counts + "only " + src + " records whose " + texts +
                   " (written with \",\") span " + std::to_string(more) + " more field" +
                   (more == 1 ? "" : "s") + " are stored";
        }
        return "Warning: " + counts + src +
               " records will not be stored until the column file matches";
    };
    const char* kTold = "records will not be stored until the column file matches";
    const char* kNoted = "Note: ";
    const std::string kRS485Columns =
        std::string(board::kCorvaneConfigDir) + "RS485PerDatabaseColumnsConfig.cfg";
    const std::string kDIOColumns =
        std::string(board::kCorvaneConfigDir) + "DIOPerDatabaseColumnsConfig.cfg";
    const std::string shipped_rs485 = root.Read(kRS485Columns).value_or("");
    const std::string shipped_dio = root.Read(kDIOColumns).value_or("");
    ASSERT_NE(shipped_rs485.find("\nEventStatus = INTEGER\n"), std::string::npos);
    struct Case {
        const char* site_enable;
        const char* device_enable;
        std::string rs485_columns;  // the RS485 column file
        std::string dio_columns;    // the DIO column file
        std::vector<std::string> lines;
    };
    std::string rs485_short = shipped_rs485;
    rs485_short.replace(rs485_short.find("\nEventStatus = INTEGER\n"), 23, "\n");
    const std::string dio_long = shipped_dio + "Spare = TEXT\n";
    const Case cases[] = {
        {"1", "1", shipped_rs485, shipped_dio, {}},
        {"1",
         "0",
         shipped_rs485,
         shipped_dio,
         {line("RS485", 34, 36), line("RS232", 27, 28), line("SNMP", 25, 26)}},
        {"0",
         "1",
         shipped_rs485,
         shipped_dio,
         {line("DIO", 19, 20), line("Temperature", 19, 20), line("RS485", 35, 36),
          line("RS232", 26, 28)}},
        {"0",
         "0",
         shipped_rs485,
         shipped_dio,
         {line("DIO", 19, 20), line("Temperature", 19, 20), line("RS485", 33, 36),
          line("RS232", 25, 28), line("SNMP", 25, 26)}},
        // A column fewer than a polled record's values, a column more than a
        // DIO record's.
        {"1", "1", rs485_short, dio_long, {line("DIO", 20, 21), line("RS485", 36, 35)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("SiteIDEnable ") + c.site_enable + ", DeviceIDEnable " +
                     c.device_enable);
        ASSERT_EQ(root.SetConfigValue(board::kFixedPacketCfg, "SiteIDEnable", c.site_enable), 1);
        ASSERT_EQ(root.SetConfigValue(board::kFixedPacketCfg, "DeviceIDEnable", c.device_enable),
                  1);
        ASSERT_TRUE(root.Write(kRS485Columns, c.rs485_columns));
        ASSERT_TRUE(root.Write(kDIOColumns, c.dio_columns));
        unlink(root.Path(board::kCorvaneLog).c_str());
        Process p;
        ASSERT_TRUE(p.Start("Corvane"));
        for (const std::string& l : c.lines) {
            EXPECT_TRUE(p.WaitForOutputLine(l)) << l;
            EXPECT_TRUE(WaitUntil([&] {
                return root.Read(board::kCorvaneLog).value_or("").find(l) != std::string::npos;
            })) << l;
        }
        ASSERT_TRUE(p.WaitForOutputLine("creating thread"));
        // Only the listed sources are told, each once; the check runs before
        // the line waited for, so its log lines are written by then.
        int told = 0;
        for (const std::string& l : c.lines)
            told += l.find(kTold) != std::string::npos ? 1 : 0;
        const int noted = static_cast<int>(c.lines.size()) - told;
        EXPECT_EQ(p.CountOutput(kTold), told);
        EXPECT_EQ(p.CountOutput(kNoted), noted);
        const std::string log = root.Read(board::kCorvaneLog).value_or("");
        const auto logged = [&](const std::string& text) {
            int n = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(logged(kTold), told);
        EXPECT_EQ(logged(kNoted), noted);
        for (const std::string& l : c.lines)
            EXPECT_EQ(p.CountOutput(l), 1) << l;
        p.Stop();
    }
}

}  // namespace
