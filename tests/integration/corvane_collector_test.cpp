// The record collector (Corvane) against a real broker, real SQLite files made
// by the project's table-creation script, and a test client that plays the
// acquisition daemons and the forwarders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/corvane_rig.h"
#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

const char* kDbDir = board::kCorvaneDbDir;
const char* kConfigDir = board::kCorvaneConfigDir;
const char* kSources = board::kDataSourcesCfg;
const char* kGeneric = board::kCorvaneGenericCfg;

// Records as the acquisition daemons publish them.
const std::string kAioRecord =
    "\"<\",\"K718\",0,5,55,\"1.23_4.56\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
const std::string kDioRecord =
    std::string(
        "\"<\",\"GW0001\",0,12,\"99\",\"1-0-1-1\",\"01/05/2024 10:00:00\",0,"
        "\"00/00/00 00:00:00\",\">\"") +
    std::string(1, '\0');  // sent with its terminating NUL
const std::string kTemperatureRecord =
    "\"<\",\"GW0001\",0,13,\"99\",\"21.5-99.99\",\"01/05/2024 10:00:00\",0,\"00/00/00 00:00:00\","
    "\">\"";
const std::string kMeterRecord =
    "2,\"GW0001\",0,7,1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
    "\"0001-0002-0003-0004\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",";
const std::string kRS232Record =
    "1,\"SITE0001\",0,8,1,1,\"RS232M\",0,1,\"255\",\"40001\",\"3\",\"2\",\"<\",\"01-02-03-04\","
    "\">\",\"2024-05-01 10:00:00\",\"00\",\"00:00:00\"";
const std::string kSNMPRecord =
    "3,\"GW0001\",0,9,1,3,\"UPS1\",\"ups\",\"10.0.0.5\",161,\"255\",\"<\","
    "\"upsBatteryStatus:2-upsInputVoltage:230\",\">\",\"2024-05-01 10:00:00\",\"00\",\"00:00:00\"";

std::string AioRecordWithRequest(int request_id) {
    return "\"<\",\"K718\",0," + std::to_string(request_id) +
           ",55,\"1.0_2.0\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
}

// A meter record of meter 2, line 1, answering `request_id`.
std::string MeterRecordWithRequest(int request_id) {
    return "2,\"GW0001\",0," + std::to_string(request_id) +
           ",1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
           "\"0001-0002-0003-0004\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",";
}

class CorvaneIt : public CorvaneRig {
  protected:
    // Sets `key` in the control file of a source ("AIO", "RS485", ...).
    void SetCtrl(const std::string& src, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(std::string(kConfigDir) + src + "PerDatabaseCtrlConfig.cfg",
                                      key, value),
                  1)
            << key;
    }
    // Only the given sources stay enabled (the polled sources close the send
    // gate after each read; tests of timing keep them off).
    void EnableOnly(const std::vector<std::string>& keep) {
        for (const char* key : {"AIODataSourceEnable", "DIODataSourceEnable",
                                "TEMPERATUREDataSourceEnable", "EMeterRS485Line1DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"}) {
            bool on = false;
            for (const std::string& k : keep)
                on = on || k == key;
            ASSERT_EQ(root.SetConfigValue(kSources, key, on ? "1" : "0"), 1) << key;
        }
    }

    // Starts the collector and waits until its subscriptions are in place.
    void StartCorvane(Process& p) {
        ASSERT_TRUE(p.Start("Corvane"));
        ASSERT_TRUE(WaitReady(p));
    }

    std::string Db(const std::string& file) { return root.Path(std::string(kDbDir) + file); }
    std::string Sql(const std::string& file, const std::string& sql) {
        return SqliteRows(Db(file), sql);
    }

    void Publish(const std::string& topic, const std::string& payload) {
        ASSERT_TRUE(cap.Publish(topic, payload, 1)) << topic;
    }
};

// A record of each of the six sources becomes a row with the exact values,
// and its DbPacket goes out with the exact text.
TEST_F(CorvaneIt, StoresEachSourceAndForwardsItsDbPacket) {
    StartCorvane(corvane);
    Publish(topic::kAIOData, kAioRecord);
    Publish(topic::kDIOData, kDioRecord);
    Publish(topic::kTemperatureAlarm, kTemperatureRecord);  // alarm slot: type 2
    Publish(topic::kEnergyMeterData, kMeterRecord);
    Publish(topic::kRS232Data, kRS232Record);
    Publish(topic::kSNMPData, kSNMPRecord);

    struct Expect {
        const char* db;
        const char* table;
        const char* topic;
        std::string row;     // every column but the read time, "|"-joined, with T for it
        std::string packet;  // with T for the read time
    };
    const std::vector<Expect> expects = {
        {"AIOCorvaneDB.db", "AIO_table", topic::kAIODbPacket,
         "<|SITE0001|GW0001|0|5|K718_1.0.0|99|1|<|K718|0|5|55|1.23_4.56|2024-05-01 10:00:00|0|"
         "0000-00-00 00:00:00|>|T|>",
         "<,SITE0001,T,1,5,K718_1.0.0,1.23_4.56,0,>"},
        {"DIOCorvaneDB.db", "DIO_table", topic::kDIODbPacket,
         "<|SITE0001|GW0001|0|12|K718_1.0.0|99|1|<|GW0001|0|12|99|1-0-1-1|01/05/2024 10:00:00|0|"
         "00/00/00 00:00:00|>|T|>",
         "<,SITE0001,T,1,12,K718_1.0.0,1-0-1-1,0,>"},
        {"TemperatureCorvaneDB.db", "Temperature_table", topic::kTemperatureDbPacket,
         "<|SITE0001|GW0001|2|13|K718_1.0.0|99|1|<|GW0001|0|13|99|21.5-99.99|01/05/2024 10:00:00|0|"
         "00/00/00 00:00:00|>|T|>",
         "<,SITE0001,T,1,13,K718_1.0.0,21.5-99.99,2,>"},
        {"EMeterRS485CorvaneDb.db", "EnergyMeter_RS485_table", topic::kRS485DbPacket,
         "<|1|SITE0001|GW0001|0|7|K718_1.0.0|99|1|GW0001|0|7|1|1|EM6400|0|1||255|40001|3|4|<|"
         "0001-0002-0003-0004|>|2024-05-01 10:00:00|0|0|0|00:00:00|Operator "
         "A|LTE|-71_-95_12_3|356938035643809|T|>",
         "<,SITE0001,T,1,7,K718_1.0.0,1,1,EM6400,1,,40001,3,4,0,255,<,0001-0002-0003-0004,>,1,>,0,"
         "0,"
         "Operator A,LTE,-71_-95_12_3,356938035643809,0"},
        {"RS232CorvaneDb.db", "RS232_table", topic::kRS232DbPacket,
         "<|SITE0001|GW0001|0|8|K718_1.0.0|99|1|SITE0001|0|8|1|1|RS232M|0|1|255|40001|3|2|<|"
         "01-02-03-04|>|2024-05-01 10:00:00|0|00:00:00|T|>",
         "<,SITE0001,T,1,8,K718_1.0.0,1,1,RS232M,1,40001,3,2,0,255,<,01-02-03-04,>,>"},
        {"SNMPCorvaneDb.db", "SNMP_table", topic::kSNMPDbPacket,
         "<|SITE0001|GW0001|0|9|K718_1.0.0|99|1|GW0001|0|9|1|3|UPS1|ups|10.0.0.5|161|255|<|"
         "upsBatteryStatus:2-upsInputVoltage:230|>|2024-05-01 10:00:00|0|00:00:00|T|>",
         "<,SITE0001,T,1,9,K718_1.0.0,1,3,UPS1,10.0.0.5,161,0,255,<,"
         "upsBatteryStatus:2-upsInputVoltage:230,>,>"},
    };
    auto replace_t = [](std::string text, const std::string& t) {
        size_t at =
            text.find("|T|") != std::string::npos ? text.find("|T|") + 1 : text.find(",T,") + 1;
        return text.replace(at, 1, t);
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.table);
        auto packet = cap.WaitFor(e.topic);
        ASSERT_TRUE(packet.has_value());
        std::string read_time = Sql(e.db, std::string("select RecordReadTime from ") + e.table);
        ASSERT_EQ(read_time.size(), 19u) << read_time;  // "YYYY-MM-DD HH:MM:SS"
        EXPECT_EQ(Sql(e.db, std::string("select * from ") + e.table), replace_t(e.row, read_time));
        EXPECT_EQ(packet->payload, replace_t(e.packet, read_time));
        // The transmit-status column holds the integer 0 that the selection looks for.
        EXPECT_EQ(Sql(e.db, std::string("select typeof(TxStatus) from ") + e.table), "integer");
    }
}

// 255 marks the row and the next unsent row follows; 0 sends the same row
// again; an acknowledgement for another record number leaves the source
// waiting until its publish interval, then the row goes again.
TEST_F(CorvaneIt, AcknowledgementsDecideTheNextRow) {
    EnableOnly({"AIODataSourceEnable"});
    ASSERT_EQ(root.SetConfigValue(kSources, "AIODataSourcePerPublishInterval", "5"), 1);
    StartCorvane(corvane);
    for (int id = 1; id <= 3; ++id)
        Publish(topic::kAIOData, AioRecordWithRequest(id));
    const std::string packets = topic::kAIODbPacket;
    auto fields_of = [](const std::string& packet) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t c; (c = packet.find(',', start)) != std::string::npos; start = c + 1)
            f.push_back(packet.substr(start, c - start));
        f.push_back(packet.substr(start));
        return f;
    };
    auto ack = [&](const std::vector<std::string>& f, const std::string& number, int status) {
        Publish(topic::kAIOSendStatus, "<," + f[2] + "," + number + "," + std::to_string(status) +
                                           ",01/05/2024 10:00:0" + std::to_string(status ? 1 : 2) +
                                           ",>" + std::string(1, '\0'));
    };

    auto first = cap.WaitFor(packets);
    ASSERT_TRUE(first.has_value());
    auto f1 = fields_of(first->payload);
    ASSERT_EQ(f1[3], "1");
    ack(f1, "1", 255);
    auto second = cap.WaitFor(packets);
    ASSERT_TRUE(second.has_value());
    auto f2 = fields_of(second->payload);
    EXPECT_EQ(f2[3], "2");
    EXPECT_EQ(f2[4], "2");
    EXPECT_EQ(
        Sql("AIOCorvaneDB.db", "select TxStatus, TxStatusTime from AIO_table where RecordNumber=1"),
        "255|01/05/2024 10:00:01");
    EXPECT_EQ(root.Read(board::kGpio42Value), "0\n");  // only RS485 acks touch it

    ack(f2, "2", 0);
    auto again = cap.WaitFor(packets);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->payload, second->payload);  // the same row once more
    EXPECT_EQ(
        Sql("AIOCorvaneDB.db", "select TxStatus, TxStatusTime from AIO_table where RecordNumber=2"),
        "0|01/05/2024 10:00:02");

    // An acknowledgement for row 3 while row 2 is in flight: nothing is released.
    const auto sent_at = std::chrono::steady_clock::now();
    ack(f2, "3", 255);
    auto retried = cap.WaitFor(packets);
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(retried->payload, second->payload);
    EXPECT_GE(std::chrono::steady_clock::now() - sent_at, 3s);  // the 5 s interval, not at once
    EXPECT_TRUE(corvane.WaitForOutputLine("forcefully sending unsent AIO record = 2"));
    EXPECT_EQ(Sql("AIOCorvaneDB.db", "select TxStatus from AIO_table where RecordNumber=2"), "0");
}

// A polled source (RS485) publishes its oldest unsent row again on every send
// pass until an acknowledgement with 255 marks it; each RS485 acknowledgement
// sets GPIO 42.
TEST_F(CorvaneIt, PolledSourceRepeatsItsRowUntilDelivered) {
    EnableOnly({"EMeterRS485Line1DataSourceEnable"});
    StartCorvane(corvane);
    Publish(topic::kEnergyMeterData, kMeterRecord);
    const std::string packets = topic::kRS485DbPacket;
    auto first = cap.WaitFor(packets);
    ASSERT_TRUE(first.has_value());
    const std::string read_time =
        Sql("EMeterRS485CorvaneDb.db", "select RecordReadTime from EnergyMeter_RS485_table");
    // Any message reopens the send gate: the same row goes again.
    Publish(topic::kRS485SendStatus, "<," + read_time + ",1,0,01/05/2024 10:00:05,>");
    auto again = cap.WaitFor(packets);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->payload, first->payload);
    // The pin is written on the collector's own worker, after the row.
    EXPECT_TRUE(WaitUntil([&] {
        return root.Read(board::kGpio42Value) == std::optional<std::string>("1\n");
    })) << root.Read(board::kGpio42Value).value_or("<missing>");

    Publish(topic::kRS485SendStatus, "<," + read_time + ",1,255,01/05/2024 10:00:06,>");
    ASSERT_TRUE(corvane.WaitForOutputLine(
        "There are no RS485DBRecord which are need to be read and publish"));
    EXPECT_EQ(Sql("EMeterRS485CorvaneDb.db",
                  "select TxStatus, TxStatusTime from EnergyMeter_RS485_table"),
              "255|01/05/2024 10:00:06");
}

// The acknowledgement pin is written on the collector's own worker: a pin
// that does not take its value (its value file a FIFO that nothing reads yet)
// holds neither the acknowledgement's row nor the records that come after it,
// and its write goes through once the pin takes it.
TEST_F(CorvaneIt, ASlowAcknowledgementPinHoldsNoOtherMessage) {
    EnableOnly({"EMeterRS485Line1DataSourceEnable"});
    const std::string pin = root.Path(board::kGpio42Value);
    ASSERT_EQ(unlink(pin.c_str()), 0);
    ASSERT_EQ(mkfifo(pin.c_str(), 0600), 0);
    StartCorvane(corvane);
    Publish(topic::kEnergyMeterData, kMeterRecord);
    ASSERT_TRUE(cap.WaitFor(topic::kRS485DbPacket).has_value());
    const std::string read_time =
        Sql("EMeterRS485CorvaneDb.db", "select RecordReadTime from EnergyMeter_RS485_table");
    Publish(topic::kRS485SendStatus, "<," + read_time + ",1,255,01/05/2024 10:00:06,>");
    Publish(topic::kEnergyMeterData, MeterRecordWithRequest(8));
    ASSERT_TRUE(
        corvane.WaitForOutputLine("Success: EMeter RS485 Line 1 Database Written", kMustCome, 2));
    EXPECT_EQ(Sql("EMeterRS485CorvaneDb.db",
                  "select RecordNumber, RequestId, TxStatus from EnergyMeter_RS485_table "
                  "order by rowid"),
              "1|7|255\n2|8|0");
    // Nothing has opened the FIFO for reading: the write still waits for it.
    EXPECT_EQ(corvane.CountOutput("GPIO Toggle result"), 0);

    const int fd = open(pin.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string got;
    EXPECT_TRUE(WaitUntil([&] {
        char buf[16];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        return got == "1\n";
    })) << got;
    close(fd);
    EXPECT_TRUE(corvane.WaitForOutputLine("GPIO Toggle result : 0"));
}

// The ring wraps at its size, keeps its numbering across a restart, and a
// failed insert loses no row.
TEST_F(CorvaneIt, RingWrapsKeepsNumberingAndLosesNoRowOnFailedInsert) {
    EnableOnly({"AIODataSourceEnable"});
    SetCtrl("AIO", "AIMaxRowsCount", "3");
    SetCtrl("AIO", "AIDatabaseAccessWaitInterval", "0");
    ASSERT_EQ(root.SetConfigValue(kGeneric, "CustomerDataBaseReadWriteUpdateEnable", "1"), 1);
    const std::string db = "AIOCorvaneDB.db";
    const std::string rows = "select RecordNumber, RequestId from AIO_table order by rowid";
    auto store = [&](Process& p, int id, int expected_written) {
        Publish(topic::kAIOData, AioRecordWithRequest(id));
        ASSERT_TRUE(
            p.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, expected_written));
    };

    StartCorvane(corvane);
    for (int id = 1; id <= 4; ++id)
        store(corvane, id, id);
    EXPECT_EQ(Sql(db, rows), "2|2\n3|3\n1|4");

    ASSERT_TRUE(corvane.Stop().has_value());
    Process second;
    StartCorvane(second);
    EXPECT_TRUE(second.WaitForOutputLine("Read last Record number '1' from table 'AIO_table'"));
    store(second, 5, 1);
    EXPECT_EQ(Sql(db, rows), "3|3\n1|4\n2|5");

    // The next row (number 3) replaces the oldest; its INSERT is refused after
    // the DELETE ran: the transaction leaves the ring as it was.
    Sql(db,
        "CREATE TRIGGER refuse BEFORE INSERT ON AIO_table WHEN NEW.RequestId = 666 "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    Publish(topic::kAIOData, AioRecordWithRequest(666));
    ASSERT_TRUE(second.WaitForOutputLine("Failure: Fail to write AIO Database"));
    EXPECT_EQ(Sql(db, rows), "3|3\n1|4\n2|5");
    store(second, 7, 2);  // number 3 again: the failed write gave it back
    EXPECT_EQ(Sql(db, rows), "1|4\n2|5\n3|7");
}

// Records published back to back right after start-up, with no database file
// on the disk beforehand (made at start, or only once the disk is there when
// the first record comes): each record is its own row, numbered 1, 2, 3 ...
// in the order the records came, for a plain and for a polled source.
TEST_F(CorvaneIt, FirstRecordsAfterStartEachGetTheirOwnNumber) {
    struct Case {
        const char* enable;
        const char* topic;
        const char* db;
        const char* table;
        const char* written;
        std::string (*record)(int request_id);
    };
    const Case cases[] = {
        {"AIODataSourceEnable", topic::kAIOData, "AIOCorvaneDB.db", "AIO_table",
         "AIO DataBase written Successfully", AioRecordWithRequest},
        {"EMeterRS485Line1DataSourceEnable", topic::kEnergyMeterData, "EMeterRS485CorvaneDb.db",
         "EnergyMeter_RS485_table", "Success: EMeter RS485 Line 1 Database Written",
         MeterRecordWithRequest},
    };
    const int kRecords = 6;
    for (const Case& c : cases) {
        for (bool disk_late : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (disk_late ? ", disk appears late" : ""));
            EnableOnly({c.enable});
            SetCtrl("AIO", "AIDatabaseAccessWaitInterval", "0");
            SetCtrl("RS485", "EMeterRS485DatabaseAccessWaitInterval", "0");
            std::error_code ec;
            std::filesystem::remove_all(root.Path(board::kDiskDir), ec);
            ASSERT_FALSE(ec) << ec.message();
            if (!disk_late) {
                ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
            }
            Process p;
            StartCorvane(p);
            if (disk_late) {
                ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
            }
            for (int id = 1; id <= kRecords; ++id)
                Publish(c.topic, c.record(100 + id));
            ASSERT_TRUE(p.WaitForOutputLine(c.written, kMustCome, kRecords));
            std::string expected;
            for (int id = 1; id <= kRecords; ++id)
                expected +=
                    (id > 1 ? "\n" : "") + std::to_string(id) + "|" + std::to_string(100 + id);
            EXPECT_EQ(Sql(c.db, std::string("select RecordNumber, RequestId from ") + c.table +
                                    " order by rowid"),
                      expected);
            ASSERT_TRUE(p.Stop().has_value());
        }
    }
}

// SQLite itself rolls back the whole transaction of a write (here a trigger
// does, on the INSERT after the DELETE of the replaced row): the retried
// INSERT must not then go in on its own, outside the transaction, or a row
// would be stored while its number is handed back, and the next record,
// numbered alike, would delete both rows.
TEST_F(CorvaneIt, WriteRolledBackBySqliteLeavesTheRingAsItWas) {
    EnableOnly({"AIODataSourceEnable"});
    SetCtrl("AIO", "AIMaxRowsCount", "3");
    SetCtrl("AIO", "AIDatabaseAccessWaitInterval", "0");
    ASSERT_EQ(root.SetConfigValue(kGeneric, "CustomerDataBaseReadWriteUpdateEnable", "1"), 1);
    const std::string db = "AIOCorvaneDB.db";
    const std::string rows = "select RecordNumber, RequestId from AIO_table order by rowid";
    StartCorvane(corvane);
    for (int id = 1; id <= 3; ++id) {
        Publish(topic::kAIOData, AioRecordWithRequest(id));
        ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, id));
    }
    // Refused while the row it replaces is gone, i.e. inside the transaction.
    Sql(db,
        "CREATE TRIGGER refuse BEFORE INSERT ON AIO_table WHEN NEW.RequestId = 666 AND NOT "
        "EXISTS (SELECT 1 FROM AIO_table WHERE RecordNumber = NEW.RecordNumber) "
        "BEGIN SELECT RAISE(ROLLBACK, 'refused by test'); END;");
    Publish(topic::kAIOData, AioRecordWithRequest(666));
    ASSERT_TRUE(corvane.WaitForOutputLine("Failure: Fail to write AIO Database"));
    EXPECT_EQ(Sql(db, rows), "1|1\n2|2\n3|3");
    Publish(topic::kAIOData, AioRecordWithRequest(7));
    ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, 4));
    EXPECT_EQ(Sql(db, rows), "2|2\n3|3\n1|7");
}

// The start-up read of the last record number fails (the database is locked
// by another program past the single try): the first write reads the number
// itself, so the numbering goes on after the kept rows instead of from 1.
TEST_F(CorvaneIt, NumberingGoesOnWhenTheStartUpReadFailed) {
    EnableOnly({"AIODataSourceEnable"});
    SetCtrl("AIO", "AIDatabaseAccessWaitInterval", "0");
    SetCtrl("AIO", "AIMaxDatabaseAccessRetry", "1");
    ASSERT_EQ(root.SetConfigValue(kGeneric, "CustomerDataBaseReadWriteUpdateEnable", "1"), 1);
    const std::string db = "AIOCorvaneDB.db";
    const std::string rows = "select RecordNumber, RequestId from AIO_table order by rowid";
    StartCorvane(corvane);
    for (int id = 1; id <= 2; ++id) {
        Publish(topic::kAIOData, AioRecordWithRequest(id));
        ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully", kMustCome, id));
    }
    ASSERT_TRUE(corvane.Stop().has_value());

    // The lock is held until the test ends it, however long the start takes.
    Process lock;
    ASSERT_TRUE(lock.Start("sqlite3", {"-cmd", "BEGIN EXCLUSIVE;", Db(db), ".shell sleep 600"}));
    // Locked: the shell, not waiting for the lock, reads nothing.
    ASSERT_TRUE(WaitUntil([&] {
        return CommandOutput({"sqlite3", Db(db), "select count(*) from AIO_table"}).empty();
    }));
    Process second;
    StartCorvane(second);
    ASSERT_TRUE(second.WaitForOutputLine("can not read last record from table 'AIO_table'"));
    ASSERT_TRUE(lock.Stop().has_value());

    Publish(topic::kAIOData, AioRecordWithRequest(3));
    ASSERT_TRUE(second.WaitForOutputLine("AIO DataBase written Successfully"));
    EXPECT_EQ(Sql(db, rows), "1|1\n2|2\n3|3");
}

// A database file without its table: the write runs the table-creation
// script and then succeeds.
TEST_F(CorvaneIt, MissingTableIsCreatedAndTheWriteSucceeds) {
    EnableOnly({"AIODataSourceEnable"});
    SetCtrl("AIO", "AIDatabaseAccessWaitInterval", "0");
    StartCorvane(corvane);
    ASSERT_EQ(Sql("AIOCorvaneDB.db", "select count(*) from AIO_table"), "0");
    Sql("AIOCorvaneDB.db", "DROP TABLE AIO_table");
    ASSERT_EQ(Sql("AIOCorvaneDB.db", "select count(*) from sqlite_master"), "0");

    Publish(topic::kAIOData, kAioRecord);
    ASSERT_TRUE(corvane.WaitForOutputLine("AIO DataBase written Successfully"));
    EXPECT_TRUE(corvane.WaitForOutputLine("no such table"));
    EXPECT_EQ(Sql("AIOCorvaneDB.db", "select RecordNumber, RequestId, AIValues from AIO_table"),
              "1|5|1.23_4.56");
    auto packet = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(packet.has_value());
}

// Nothing is forwarded while /tmp/networkstatus says the WAN is down; all
// sources are forwarded once it comes up.
TEST_F(CorvaneIt, ForwardsOnlyWhileTheWanIsUp) {
    ASSERT_TRUE(root.Write(board::kNetworkStatus, "0\n"));
    StartCorvane(corvane);
    Publish(topic::kAIOData, kAioRecord);
    Publish(topic::kDIOData, kDioRecord);
    Publish(topic::kEnergyMeterData, kMeterRecord);
    ASSERT_TRUE(corvane.WaitForOutputLine("Success: EMeter RS485 Line 1 Database Written"));
    // Two send passes that found the WAN down after every record was stored.
    const int down = corvane.CountOutput("WAN is down.");
    ASSERT_TRUE(corvane.WaitForOutputLine("WAN is down.", kMustCome, down + 2));
    EXPECT_EQ(cap.Count(topic::kDbPacketsAndAcks), 0u);

    ASSERT_TRUE(root.Write(board::kNetworkStatus, "1\n"));
    for (const char* packets : {topic::kAIODbPacket, topic::kDIODbPacket, topic::kRS485DbPacket})
        EXPECT_TRUE(cap.WaitFor(packets).has_value()) << packets;
}

// Outside input that does not fit is refused with a printed line and stores
// nothing; an alarm record that is not stored leaves no alarm behind; an RS485
// record is stored without modem details.
TEST_F(CorvaneIt, RefusesRecordsThatDoNotFitAndStoresWithoutModemDetails) {
    EnableOnly({"DIODataSourceEnable", "EMeterRS485Line1DataSourceEnable",
                "EMeterRS232Line1DataSourceEnable"});
    ASSERT_EQ(root.SetConfigValue(kGeneric, "CustomerDataBaseReadWriteUpdateEnable", "1"), 1);
    ASSERT_EQ(unlink(root.Path(board::kModemAnalytics).c_str()), 0);
    StartCorvane(corvane);
    auto meter = [](const std::string& index, const std::string& line) {
        std::string r = kMeterRecord;
        r.replace(0, 1, index);           // field 1: meter index
        size_t f5 = r.find(",7,1,") + 3;  // field 5: line
        return r.replace(f5, 1, line);
    };
    struct Refused {
        const char* topic;
        std::string payload;
        const char* line;
    };
    const std::vector<Refused> refused = {
        {topic::kEnergyMeterAlarmData, meter("2", "3"), "RS485 record of line 3 is not stored"},
        {topic::kEnergyMeterData, meter("0", "1"), "meter index 0 outside 1..100"},
        {topic::kEnergyMeterData, meter("101", "1"), "meter index 101 outside 1..100"},
        {topic::kRS232Data, "7", "RS232 record refused (no comma): not stored: 7"},
        {topic::kDIOData, std::string(250, 'x'), "DIO record of 250 characters is longer"},
    };
    for (const Refused& r : refused) {
        Publish(r.topic, r.payload);
        EXPECT_TRUE(corvane.WaitForOutputLine(r.line)) << r.line;
    }
    Publish(topic::kEnergyMeterData, kMeterRecord);
    ASSERT_TRUE(corvane.WaitForOutputLine("Success: EMeter RS485 Line 1 Database Written"));
    EXPECT_EQ(Sql("EMeterRS485CorvaneDb.db",
                  "select RecordType, MeterIndex, NetworkOperator, NetworkMode, SignalStrength, "
                  "IMEI from EnergyMeter_RS485_table"),
              "0|1||||356938035643809");
    EXPECT_EQ(Sql("DIOCorvaneDB.db", "select count(*) from DIO_table"), "0");
    EXPECT_EQ(Sql("RS232CorvaneDb.db", "select count(*) from RS232_table"), "0");
}

// An AIO record as the analog service writes it, with fields 3, 4 (request
// id), 8 (transmit status) and 9 (transmit time) as given.
std::string AioRecordOf(const std::string& type, const std::string& request_id,
                        const std::string& tx_status, const std::string& tx_time) {
    return "\"<\",\"K718\"," + type + "," + request_id +
           ",55,\"1.0_2.0\",\"2024-05-01 10:00:00\"," + tx_status + ",\"" + tx_time + "\",\">\"";
}

// A row's transmit status and time are the collector's own: whatever the
// record's fields 8 and 9 say, the new row is unsent and goes out. A record
// whose numbers are not whole numbers of its form is refused, printed and
// logged with the reason in its visible form, and stores nothing; what a
// received text puts on the output is visible and cut.
TEST_F(CorvaneIt, StatusFieldsAreTheCollectorsOwnAndMalformedRecordsAreRefused) {
    EnableOnly({"AIODataSourceEnable"});
    StartCorvane(corvane);
    // Characters of a received text the collector prints.
    constexpr size_t kShownPayloadChars = 300;
    const char* kUnsentTime = "0000-00-00 00:00:00";
    int id = 20;
    for (const char* status : {"255", "1", "-1", "65536", "0"}) {
        Publish(topic::kAIOData,
                AioRecordOf("0", std::to_string(++id), status,
                            std::string(status) == "0" ? kUnsentTime : "01/01/2030 00:00:00"));
    }
    ASSERT_TRUE(
        WaitUntil([&] { return Sql("AIOCorvaneDB.db", "select count(*) from AIO_table") == "5"; }));
    EXPECT_EQ(Sql("AIOCorvaneDB.db",
                  "select count(*) from AIO_table where TxStatus = 0 and TxStatusTime = '" +
                      std::string(kUnsentTime) + "'"),
              "5");
    // The record that said 255 is the first to go out.
    const auto packet = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(packet.has_value());
    EXPECT_NE(packet->payload.find(",1,21,"), std::string::npos) << packet->payload;

    struct Refused {
        std::string record;
        std::string reason;  // as printed and logged
    };
    const std::vector<Refused> refused = {
        {AioRecordOf("0", "40", "NaN", kUnsentTime), "field 8 'NaN' is not a whole number"},
        {AioRecordOf("0", "41", "5abc", kUnsentTime), "field 8 '5abc' is not a whole number"},
        {AioRecordOf("0", "42", "\"0\"", kUnsentTime), "field 8 '0' is not a whole number"},
        {AioRecordOf("0", " 5", "0", kUnsentTime), "field 4 ' 5' is not a whole number"},
        {AioRecordOf("0", "0x10", "0", kUnsentTime), "field 4 '0x10' is not a whole number"},
        {AioRecordOf("0", "9223372036854775808", "0", kUnsentTime),
         "field 4 '9223372036854775808' is not a whole number"},
        {AioRecordOf("inf", "43", "0", kUnsentTime), "field 3 'inf' is not a whole number"},
        {AioRecordOf("1.5", "44", "0", kUnsentTime), "field 3 '1.5' is not a whole number"},
        {AioRecordOf("0", "45", "0", kUnsentTime) + ",\"x\"",
         "11 fields where the AIO record has 10"},
        {"\"<\",\"K718\",0,46,55,\x1b[2J\x1b]0;title\x07,\"t\",0,\"t\",\">\"",
         "field 6 '\\x1B[2J\\x1B]0;title\\x07' is not a text in double quotes"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.reason);
        Publish(topic::kAIOData, r.record);
        const std::string line = "AIO record refused (" + r.reason + "): not stored: ";
        EXPECT_TRUE(corvane.WaitForOutputLine(line)) << line;
        // The refusal is logged after it is printed.
        EXPECT_TRUE(WaitUntil([&] {
            return root.Read(board::kCorvaneLog).value_or("").find(line) != std::string::npos;
        })) << line;
    }
    // A long payload is printed cut, in its visible form; so is an
    // acknowledgement that is not one.
    Publish(topic::kAIOData, std::string(5000, 'x') + "\x1b[2J");
    Publish(topic::kAIOSendStatus,
            "<,\x1b]0;t\x07,1,255,01/01/2024 00:00:00,>" + std::string(5000, 'x'));
    EXPECT_TRUE(corvane.WaitForOutputLine("Acknowledgement for the AIO database refused"));
    EXPECT_TRUE(corvane.WaitForOutputLine("AIO record of 5004 characters is longer than 2999"));
    Publish(topic::kAIOData, AioRecordOf("0", "50", "255", kUnsentTime));
    ASSERT_TRUE(
        WaitUntil([&] { return Sql("AIOCorvaneDB.db", "select count(*) from AIO_table") == "6"; }));
    EXPECT_EQ(Sql("AIOCorvaneDB.db", "select AIRequestId from AIO_table where TxStatus != 0"), "");
    const std::string out = corvane.Stdout();
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find(std::string(kShownPayloadChars + 1, 'x')), std::string::npos);
    EXPECT_NE(out.find(std::string(kShownPayloadChars, 'x') + "..."), std::string::npos);
}

// A stored text holding control bytes goes out in the row's DbPacket as it
// is; the collector's output and log show the packet in its visible form.
TEST_F(CorvaneIt, PublishedPacketIsLoggedInVisibleForm) {
    EnableOnly({"AIODataSourceEnable"});
    StartCorvane(corvane);
    Publish(topic::kAIOData,
            "\"<\",\"K718\",0,60,55,\"1.0\x1b[2J\x1b]0;t\x07\",\"2024-05-01 "
            "10:00:00\",0,\"0000-00-00 00:00:00\",\">\"");
    const auto packet = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(packet.has_value());
    EXPECT_NE(packet->payload.find("1.0\x1b[2J"), std::string::npos) << packet->payload;
    ASSERT_TRUE(WaitUntil([&] {
        return root.Read(board::kCorvaneLog).value_or("").find("mosquitto_client_publish msg") !=
               std::string::npos;
    }));
    const std::string log = root.Read(board::kCorvaneLog).value_or("");
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_NE(log.find("1.0\\x1B[2J\\x1B]0;t\\x07"), std::string::npos);
    EXPECT_EQ(corvane.Stdout().find('\x1b'), std::string::npos);
}

// The same for a polled source: a meter record whose transmit fields say
// delivered is stored unsent; a meter record whose line is not a whole
// number is refused with the reason.
TEST_F(CorvaneIt, MeterRecordsTransmitFieldsAreTheCollectorsOwn) {
    EnableOnly({"EMeterRS485Line1DataSourceEnable"});
    StartCorvane(corvane);
    std::string delivered = kMeterRecord;
    delivered.replace(delivered.find("\"00\",\"00:00:00\""), 15, "\"255\",\"12:00:00\"");
    Publish(topic::kEnergyMeterData, delivered);
    ASSERT_TRUE(corvane.WaitForOutputLine("Success: EMeter RS485 Line 1 Database Written"));
    EXPECT_EQ(Sql("EMeterRS485CorvaneDb.db",
                  "select TxStatus, TxStatusTime from EnergyMeter_RS485_table"),
              "0|00:00:00");
    std::string bad_line = kMeterRecord;
    bad_line.replace(bad_line.find(",7,1,") + 3, 1, "1x");
    Publish(topic::kEnergyMeterData, bad_line);
    EXPECT_TRUE(corvane.WaitForOutputLine(
        "RS485 record refused (field 5 '1x' is not a whole number): not stored: 2,\"GW0001\""));
    EXPECT_EQ(Sql("EMeterRS485CorvaneDb.db", "select count(*) from EnergyMeter_RS485_table"), "1");
}

// An RS232 device with many registers gives a record far longer than the
// other sources' short records; it is stored whole.
TEST_F(CorvaneIt, LongRS232RecordIsStoredWhole) {
    EnableOnly({"EMeterRS232Line1DataSourceEnable"});
    StartCorvane(corvane);
    std::string data;
    for (int i = 0; i < 60; ++i)
        data += (i == 0 ? "" : "-") + std::string("0A");
    std::string record = kRS232Record;
    record.replace(record.find("01-02-03-04"), 11, data);
    ASSERT_GT(record.size() - record.find(',') - 1, 199u);
    Publish(topic::kRS232Data, record);
    EXPECT_TRUE(WaitUntil(
        [&] { return Sql("RS232CorvaneDb.db", "select count(*) from RS232_table") == "1"; }));
    EXPECT_NE(Sql("RS232CorvaneDb.db", "select * from RS232_table").find(data), std::string::npos);
}

// A record whose row is too large for a DbPacket is refused at intake, so it
// never holds back the readings stored after it.
TEST_F(CorvaneIt, RowTooLargeForADbPacketDoesNotHoldBackTheNext) {
    EnableOnly({"AIODataSourceEnable"});
    StartCorvane(corvane);
    const std::string big = "\"<\",\"K718\",0,1,55,\"" + std::string(2100, '7') +
                            "\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
    Publish(topic::kAIOData, big);
    ASSERT_TRUE(corvane.WaitForOutputLine("more than the 2047 a DbPacket holds"));
    Publish(topic::kAIOData, AioRecordWithRequest(2));
    auto packet = cap.WaitFor(topic::kAIODbPacket);
    ASSERT_TRUE(packet.has_value());
    EXPECT_NE(packet->payload.find(",1,2,"), std::string::npos) << packet->payload;
    EXPECT_EQ(Sql("AIOCorvaneDB.db", "select RecordNumber, TxStatus from AIO_table"), "1|0");
}

// Without a broker the bring-up gives up after four attempts and the process
// ends with status 0; the databases exist all the same.
TEST_F(CorvaneIt, EndsWithStatusZeroWhenTheBrokerCannotBeReached) {
    broker.Stop();
    ASSERT_TRUE(corvane.Start("Corvane"));
    auto st = corvane.WaitForExit(2 * kMustCome);  // three pauses between the attempts
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(*st, (ExitStatus{true, 0, 0}));
    EXPECT_EQ(corvane.CountOutput("Failure: mosquitto_client_connect"), 4);
    EXPECT_EQ(
        corvane.CountOutput("Failure: Mosquitto_Initialization, So returning from Main thread"), 1);
    auto log = root.Read(board::kCorvaneLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("mosquitto_client_connect failure & number of retries over"),
              std::string::npos);
    for (const char* file : {"AIOCorvaneDB.db", "DIOCorvaneDB.db", "TemperatureCorvaneDB.db",
                             "EMeterRS485CorvaneDb.db", "RS232CorvaneDb.db", "SNMPCorvaneDb.db"})
        EXPECT_TRUE(root.Exists(std::string(kDbDir) + file)) << file;
}

// A second collector ends at once with status 0; SIGTERM ends the first with
// status 0.
TEST_F(CorvaneIt, SecondInstanceExitsAndSigtermEndsWithZero) {
    StartCorvane(corvane);
    Process second;
    ASSERT_TRUE(second.Start("Corvane"));
    auto st2 = second.WaitForExit();
    ASSERT_TRUE(st2.has_value());
    EXPECT_EQ(*st2, (ExitStatus{true, 0, 0}));
    EXPECT_GE(second.CountOutput("Client able to connect to Daemon"), 1);
    EXPECT_TRUE(corvane.Running());

    ASSERT_TRUE(corvane.Signal(SIGBUS));  // sent with kill: logged, the daemon goes on
    ASSERT_TRUE(corvane.WaitForOutputLine("Corvane SIGBUS"));
    EXPECT_TRUE(corvane.Running());

    ASSERT_TRUE(corvane.Signal(SIGTERM));
    auto st = corvane.WaitForExit();
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(*st, (ExitStatus{true, 0, 0}));
    EXPECT_GE(corvane.CountOutput("Corvane SIGTERM"), 1);
    auto log = root.Read(board::kCorvaneLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("Corvane: SIGBUS"), std::string::npos);
    EXPECT_NE(log->find("Corvane: SIGTERM"), std::string::npos);
}

}  // namespace
