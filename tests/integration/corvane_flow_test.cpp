// The collector's flow of rows under load and faults: a backlog drains to the
// forwarders without waiting for new records, and records that arrive while
// the data disk is full are kept and stored once it has room again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/corvane_rig.h"
#include "tests/support/command_output.h"
#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

// A plain source's record, its ring and its topics.
struct PlainSource {
    const char* enable_key;
    const char* interval_key;
    const char* record_topic;
    const char* packet_topic;
    const char* ack_topic;
    const char* db;
    const char* table;
    std::string (*record)(int request_id);
};

std::string AioRecord(int id) {
    return "\"<\",\"K718\",0," + std::to_string(id) +
           ",55,\"1.0_2.0\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
}
std::string DioRecord(int id) {
    return "\"<\",\"GW0001\",0," + std::to_string(id) +
           ",\"99\",\"1-0-1-1\",\"01/05/2024 10:00:00\",0,\"00/00/00 00:00:00\",\">\"" +
           std::string(1, '\0');
}
std::string TemperatureRecord(int id) {
    return "\"<\",\"GW0001\",0," + std::to_string(id) +
           ",\"99\",\"21.5-99.99\",\"01/05/2024 10:00:00\",0,\"00/00/00 00:00:00\",\">\"";
}

const PlainSource kPlainSources[] = {
    {"AIODataSourceEnable", "AIODataSourcePerPublishInterval", topic::kAIOData, topic::kAIODbPacket,
     topic::kAIOSendStatus, board::kAIODb, "AIO_table", AioRecord},
    {"DIODataSourceEnable", "DIODataSourcePerPublishInterval", topic::kDIOData, topic::kDIODbPacket,
     topic::kDIOSendStatus, board::kDIODb, "DIO_table", DioRecord},
    {"TEMPERATUREDataSourceEnable", "TEMPERATUREDataSourcePerPublishInterval",
     "IOCard1/K736/T/TemperatureData", topic::kTemperatureDbPacket, topic::kTemperatureSendStatus,
     board::kTemperatureDb, "Temperature_table", TemperatureRecord},
};

std::vector<std::string> Fields(const std::string& packet) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t c; (c = packet.find(',', start)) != std::string::npos; start = c + 1)
        f.push_back(packet.substr(start, c - start));
    f.push_back(packet.substr(start));
    return f;
}

// The DbPacket and acknowledgement topics the stub forwarders answer: the
// plain sources' and the meters'.
struct AnsweredTopics {
    const char* packet_topic;
    const char* ack_topic;
};
const AnsweredTopics kAnswered[] = {
    {topic::kAIODbPacket, topic::kAIOSendStatus},
    {topic::kDIODbPacket, topic::kDIOSendStatus},
    {topic::kTemperatureDbPacket, topic::kTemperatureSendStatus},
    {topic::kRS485DbPacket, topic::kRS485SendStatus},
};

// Both forwarders: every DbPacket of the plain sources and the meters is
// answered at once with 255, by the HTTP forwarder (its acknowledgement
// carries the terminating NUL) and by the MQTT forwarder (without it).
class StubForwarders {
  public:
    // The first DbPacket of row `record_number` on `packet_topic` goes
    // unanswered, as when its acknowledgement is lost. Set before Start.
    void LeaveUnansweredOnce(const char* packet_topic, int record_number) {
        unanswered_topic_ = packet_topic;
        unanswered_number_ = std::to_string(record_number);
    }
    bool Start() {
        if (!client_.Connect())
            return false;
        for (const AnsweredTopics& a : kAnswered)
            if (!client_.Subscribe(a.packet_topic, 1))
                return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    ~StubForwarders() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

  private:
    void Run() {
        while (!stop_) {
            const auto packet = client_.WaitFor("IOCard1/K736/C/+", 200ms);
            if (!packet.has_value())
                continue;
            const std::vector<std::string> f = Fields(packet->payload);
            if (!unanswered_topic_.empty() && packet->topic == unanswered_topic_ && f.size() >= 4 &&
                f[3] == unanswered_number_) {
                unanswered_topic_.clear();
                continue;
            }
            for (const AnsweredTopics& a : kAnswered) {
                if (packet->topic != a.packet_topic || f.size() < 4)
                    continue;
                const std::string ack = "<," + f[2] + "," + f[3] + ",255,01/05/2024 10:00:02,>";
                client_.Publish(a.ack_topic, ack + std::string(1, '\0'), 1);
                client_.Publish(a.ack_topic, ack, 1);
            }
        }
    }

    MqttCapture client_;
    std::string unanswered_topic_;
    std::string unanswered_number_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

class CorvaneFlow : public CorvaneRig {
  protected:
    void Set(const char* file, const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(file, key, value), 1) << key;
    }
    std::string Sql(const PlainSource& p, const std::string& sql) {
        return SqliteRows(root.Path(p.db), sql);
    }
    int Rows(const PlainSource& p, const std::string& where) {
        const std::string n = Sql(p, std::string("select count(*) from ") + p.table + where);
        return n.empty() ? 0 : std::stoi(n);
    }
};

// 100 records at once and nothing more, spread over the three plain sources,
// with the polled sources enabled and nothing to send (their readers close
// the send gate on every pass). Their rings hold many delivered rows, as on
// a gateway that has run a while, so their reads take a while, and the
// forwarders answer every row at once: the acknowledgements come in while
// the pass that published the rows is still reading the polled sources.
// Every row is delivered at the backlog's pace, one row per source and pass:
// the drain never waits for a record that does not come.
TEST_F(CorvaneFlow, ABacklogDrainsWithoutFurtherRecords) {
    for (const PlainSource& p : kPlainSources)  // no retry helps a stalled source along
        Set(board::kDataSourcesCfg, p.interval_key, "600");
    StubForwarders forwarders;
    ASSERT_TRUE(forwarders.Start());
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    for (const auto& [db, table] :
         {std::pair{board::kRS485Db, "EnergyMeter_RS485_table"},
          std::pair{board::kRS232Db, "RS232_table"}, std::pair{board::kSNMPDb, "SNMP_table"}})
        ASSERT_EQ(SqliteRows(root.Path(db),
                             std::string("with recursive n(x) as (select 1 union all select x + 1 "
                                         "from n where x < 200000) insert into ") +
                                 table + " (TxStatus) select 255 from n; select changes();"),
                  "200000")
            << table;

    constexpr int kRecords = 100;
    for (int n = 0; n < kRecords; ++n) {
        const PlainSource& p = kPlainSources[n % 3];
        ASSERT_TRUE(cap.Publish(p.record_topic, p.record(1000 + n), 1));
    }

    // A pass takes about 1.1 s; a backlog that has not moved for many passes
    // has stalled.
    const auto stall = 15s;
    int delivered = 0;
    auto last_change = std::chrono::steady_clock::now();
    while (delivered < kRecords) {
        std::this_thread::sleep_for(250ms);
        int now = 0;
        for (const PlainSource& p : kPlainSources)
            now += Rows(p, " where TxStatus = 255");
        if (now != delivered) {
            delivered = now;
            last_change = std::chrono::steady_clock::now();
        }
        ASSERT_LT(std::chrono::steady_clock::now() - last_change, stall)
            << delivered << " of " << kRecords << " delivered, then no row for " << stall.count()
            << " s";
    }
    for (const PlainSource& p : kPlainSources) {
        SCOPED_TRACE(p.table);
        EXPECT_EQ(Rows(p, ""), Rows(p, " where TxStatus = 255"));
    }
}

// The DIO source drains a backlog with nothing else published (the polled
// sources enabled with nothing to send, their readers closing the send gate
// on every pass) while the first DbPacket of row 5 goes unanswered: the row
// goes again once its publish interval has passed, and the rest follow,
// without waiting for a message that does not come.
TEST_F(CorvaneFlow, AnUnansweredRowGoesAgainAfterItsPublishIntervalWithoutAMessage) {
    const PlainSource& dio = kPlainSources[1];
    Set(board::kDataSourcesCfg, dio.interval_key, "3");
    StubForwarders forwarders;
    forwarders.LeaveUnansweredOnce(dio.packet_topic, 5);
    ASSERT_TRUE(forwarders.Start());
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    constexpr int kRecords = 12;
    for (int id = 1; id <= kRecords; ++id)
        ASSERT_TRUE(cap.Publish(dio.record_topic, dio.record(id), 1));
    ASSERT_TRUE(WaitUntil([&] { return Rows(dio, "") == kRecords; }));

    EXPECT_TRUE(WaitUntil([&] { return Rows(dio, " where TxStatus = 255") == kRecords; }, 60s))
        << Rows(dio, " where TxStatus = 255") << " of " << kRecords << " rows delivered";
    EXPECT_GE(corvane.CountOutput("forcefully sending unsent DIO record = 5"), 1);
}

// The DIO file held locked by another process (an operator's sqlite3 in a
// transaction) for a few seconds during a drain, with nothing else published:
// the send passes cannot read the ring meanwhile. The read is tried again
// after a pause, and once the lock goes the rest of the rows are delivered.
TEST_F(CorvaneFlow, ARingWhoseReadFailedIsReadAgainWithoutAMessage) {
    const PlainSource& dio = kPlainSources[1];
    Set(board::kDataSourcesCfg, dio.interval_key, "3");
    StubForwarders forwarders;
    ASSERT_TRUE(forwarders.Start());
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    constexpr int kRecords = 20;
    for (int id = 1; id <= kRecords; ++id)
        ASSERT_TRUE(cap.Publish(dio.record_topic, dio.record(id), 1));
    ASSERT_TRUE(WaitUntil([&] { return Rows(dio, "") == kRecords; }));
    // Just after a row is marked delivered, the source waits for its next
    // pass: the lock meets its read, not an acknowledgement.
    ASSERT_TRUE(WaitUntil([&] { return Rows(dio, " where TxStatus = 255") >= 3; }));
    Process lock;
    ASSERT_TRUE(lock.Start("sqlite3", {"-cmd", ".timeout 10000", "-cmd", "BEGIN EXCLUSIVE;",
                                       root.Path(dio.db), ".shell sleep 8"}));
    ASSERT_TRUE(corvane.WaitForOutputLine("Reading record which is not sent is failure"));
    ASSERT_TRUE(lock.WaitForExit(60s).has_value());

    EXPECT_TRUE(WaitUntil([&] { return Rows(dio, " where TxStatus = 255") == kRecords; }, 60s))
        << Rows(dio, " where TxStatus = 255") << " of " << kRecords << " rows delivered";
}

// A data disk of a few MB of its own, mounted over the root's disk folder in
// a mount namespace of the calling thread's own (the daemons it starts
// afterwards inherit it; nothing outside the test sees it), that a filler
// file fills to the last byte.
class SmallDisk {
  public:
    bool Mount(const std::string& dir, const std::string& size) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            perror("small disk");
            return false;
        }
        dir_ = dir;
        return true;
    }
    ~SmallDisk() {
        if (!dir_.empty())
            umount2(dir_.c_str(), MNT_DETACH);
    }
    // True once not one byte more fits.
    bool Fill() {
        const int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const std::string block(64 * 1024, 'f');
        for (size_t chunk = block.size(); chunk > 0; chunk /= 2)
            while (write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) {
            }
        const bool full = write(fd, "f", 1) < 0 && errno == ENOSPC;
        close(fd);
        return full;
    }
    bool Free() { return unlink(Filler().c_str()) == 0; }

  private:
    std::string Filler() const { return dir_ + "/filler"; }
    std::string dir_;
};

// The meter record of request `id` (line 1, meter 2).
std::string MeterRecord(int id) {
    return "2,\"GW0001\",0," + std::to_string(id) +
           ",1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
           "\"0001-0002-0003-0004\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",";
}

// The collector on a small data disk of its own, both forwarders answering
// its DbPackets.
class CorvaneOnSmallDisk : public CorvaneFlow {
  protected:
    void StartOnSmallDisk(SmallDisk* disk, StubForwarders* forwarders) {
        ASSERT_TRUE(disk->Mount(root.Path(board::kDiskDir), "2m"));
        ASSERT_TRUE(forwarders->Start());
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
    }
};

// With the data disk full, records that arrive are kept in arrival order;
// past the bound the collector takes no more messages and the broker holds
// the rest. Once the disk has room again, every record is stored, each ring
// in arrival order, numbered on from its last row, and intact, and every row
// reaches the forwarders and is marked delivered without another message.
TEST_F(CorvaneOnSmallDisk, RecordsThatArriveWhileTheDiskIsFullAreStoredOnceItHasRoom) {
    for (const char* key : {"DIODataSourceEnable", "TEMPERATUREDataSourceEnable",
                            "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
        Set(board::kDataSourcesCfg, key, "0");
    Set(board::kDataSourcesCfg, "AIODataSourcePerPublishInterval", "600");
    SmallDisk disk;
    StubForwarders forwarders;
    ASSERT_NO_FATAL_FAILURE(StartOnSmallDisk(&disk, &forwarders));
    const PlainSource& aio = kPlainSources[0];
    const std::string rs485 = root.Path(board::kRS485Db);
    auto meter_rows = [&](const std::string& where) {
        return SqliteRows(rs485, "select count(*) from EnergyMeter_RS485_table" + where);
    };
    ASSERT_TRUE(cap.Publish(aio.record_topic, AioRecord(1), 1));
    ASSERT_TRUE(WaitUntil([&] { return Rows(aio, " where TxStatus = 255") == 1; }));

    ASSERT_TRUE(disk.Fill());
    constexpr int kRecords = 30;  // more than the collector keeps
    for (int n = 1; n <= kRecords; ++n)
        ASSERT_TRUE(n % 2 ? cap.Publish(aio.record_topic, AioRecord(100 + n), 1)
                          : cap.Publish(topic::kEnergyMeterData, MeterRecord(100 + n), 1));
    ASSERT_TRUE(corvane.WaitForOutputLine("no more messages are taken"));
    EXPECT_EQ(Rows(aio, ""), 1);
    EXPECT_EQ(meter_rows(""), "0");
    // The oldest kept record is tried again while the disk stays full, and
    // no more than the bound is taken from the broker meanwhile.
    ASSERT_TRUE(corvane.WaitForOutputLine("can not be written yet"));
    ASSERT_TRUE(corvane.WaitForOutputLine("can not be written yet", kMustCome, 3));
    EXPECT_EQ(corvane.CountOutput("kept to be written later"), 20);
    EXPECT_EQ(Rows(aio, ""), 1);
    // Each line is printed before it is logged.
    const auto logged = [&](std::initializer_list<const char*> lines) {
        return WaitUntil([&] {
            const std::string log = root.Read(board::kCorvaneLog).value_or("");
            for (const char* line : lines)
                if (log.find(line) == std::string::npos)
                    return false;
            return true;
        });
    };
    EXPECT_TRUE(logged({"AIO records can not be stored now", "RS485 records can not be stored now",
                        "no more messages are taken"}));

    // Nothing more is published from here on.
    ASSERT_TRUE(disk.Free());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Rows(aio, " where TxStatus = 255") == 1 + kRecords / 2 &&
                   meter_rows(" where TxStatus = 255") == std::to_string(kRecords / 2);
        },
        90s))
        << Rows(aio, " where TxStatus = 255") << " AIO and " << meter_rows(" where TxStatus = 255")
        << " meter rows delivered";
    EXPECT_EQ(Rows(aio, ""), 1 + kRecords / 2);
    EXPECT_EQ(meter_rows(""), std::to_string(kRecords / 2));
    std::string aio_rows = "1|1";
    std::string meters;
    for (int n = 1; n <= kRecords; ++n) {
        std::string& rows = n % 2 ? aio_rows : meters;
        const int number = n % 2 ? 2 + n / 2 : n / 2;
        rows += (rows.empty() ? "" : "\n") + std::to_string(number) + "|" + std::to_string(100 + n);
    }
    EXPECT_EQ(Sql(aio, "select RecordNumber, RequestId from AIO_table order by rowid"), aio_rows);
    EXPECT_EQ(SqliteRows(rs485,
                         "select RecordNumber, RequestId from EnergyMeter_RS485_table "
                         "order by rowid"),
              meters);
    for (const std::string& db : {root.Path(aio.db), rs485})
        EXPECT_EQ(SqliteRows(db, "pragma integrity_check"), "ok") << db;
    EXPECT_TRUE(logged({"kept AIO records and acknowledgements are written",
                        "kept RS485 records and acknowledgements are written",
                        "messages are taken again"}));
}

// Acknowledgements that arrive while the data disk is full cannot mark their
// rows: they are kept, in order with their ring's kept records, and applied
// once the disk has room; each releases its source, so every row is then
// delivered without another message.
TEST_F(CorvaneOnSmallDisk, AcknowledgementsThatArriveWhileTheDiskIsFullAreAppliedOnceItHasRoom) {
    for (const char* key : {"TEMPERATUREDataSourceEnable", "EMeterRS485Line1DataSourceEnable",
                            "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
        Set(board::kDataSourcesCfg, key, "0");
    const PlainSource* plain[] = {&kPlainSources[0], &kPlainSources[1]};  // AIO, DIO
    for (const PlainSource* p : plain)  // no retry helps a stalled source along
        Set(board::kDataSourcesCfg, p->interval_key, "600");
    SmallDisk disk;
    StubForwarders forwarders;
    ASSERT_NO_FATAL_FAILURE(StartOnSmallDisk(&disk, &forwarders));

    constexpr int kStored = 10;
    for (int n = 1; n <= kStored; ++n)
        for (const PlainSource* p : plain)
            ASSERT_TRUE(cap.Publish(p->record_topic, p->record(n), 1));
    ASSERT_TRUE(WaitUntil([&] { return Rows(*plain[0], "") == kStored; }));
    ASSERT_TRUE(WaitUntil([&] { return Rows(*plain[1], "") == kStored; }));
    ASSERT_TRUE(disk.Fill());
    ASSERT_TRUE(corvane.WaitForOutputLine("acknowledgement kept to be written later"));
    // Two records of each source behind the kept acknowledgements.
    for (int n = kStored + 1; n <= kStored + 2; ++n)
        for (const PlainSource* p : plain)
            ASSERT_TRUE(cap.Publish(p->record_topic, p->record(n), 1));
    ASSERT_TRUE(corvane.WaitForOutputLine("record kept to be written later", kMustCome, 4));
    ASSERT_TRUE(corvane.WaitForOutputLine("can not be written yet"));
    int undelivered[2];
    for (int i = 0; i < 2; ++i)
        undelivered[i] = Rows(*plain[i], " where TxStatus != 255");
    EXPECT_GT(undelivered[0] + undelivered[1], 0);

    // Nothing more is published from here on.
    ASSERT_TRUE(disk.Free());
    for (const PlainSource* p : plain) {
        SCOPED_TRACE(p->table);
        EXPECT_TRUE(
            WaitUntil([&] { return Rows(*p, " where TxStatus = 255") == kStored + 2; }, 60s))
            << Rows(*p, " where TxStatus = 255") << " of " << kStored + 2 << " rows delivered";
        EXPECT_EQ(Rows(*p, ""), kStored + 2);
        EXPECT_EQ(Sql(*p, std::string("select group_concat(RequestId) from (select RequestId "
                                      "from ") +
                              p->table + " order by rowid)"),
                  "1,2,3,4,5,6,7,8,9,10,11,12");
    }
}

// The data disk full for several publish intervals while each plain source
// has a row in flight: the row goes again after every interval and both
// forwarders answer every sending, but the acknowledgements of one row take
// the room of one kept piece of work, so the kept work does not grow with
// the repeats and the collector goes on taking messages. Once the disk has
// room, every row is delivered with nothing else published.
TEST_F(CorvaneOnSmallDisk, RepeatedAcknowledgementsOfARowTakeTheRoomOfOne) {
    for (const char* key : {"EMeterRS485Line1DataSourceEnable", "EMeterRS232Line1DataSourceEnable",
                            "SNMPLine1DataSourceEnable"})
        Set(board::kDataSourcesCfg, key, "0");
    for (const PlainSource& p : kPlainSources)
        Set(board::kDataSourcesCfg, p.interval_key, "3");
    SmallDisk disk;
    StubForwarders forwarders;
    ASSERT_NO_FATAL_FAILURE(StartOnSmallDisk(&disk, &forwarders));
    constexpr int kRecords = 8;
    for (int id = 1; id <= kRecords; ++id)
        for (const PlainSource& p : kPlainSources)
            ASSERT_TRUE(cap.Publish(p.record_topic, p.record(id), 1));
    for (const PlainSource& p : kPlainSources)
        ASSERT_TRUE(WaitUntil([&] { return Rows(p, "") == kRecords; })) << p.table;
    for (const PlainSource& p : kPlainSources)
        ASSERT_TRUE(WaitUntil([&] { return Rows(p, " where TxStatus = 255") >= 1; })) << p.table;

    ASSERT_TRUE(disk.Fill());
    // Three sendings again of each source's row in flight while the disk
    // stays full.
    for (const char* name : {"AIO", "DIO", "Temperature"}) {
        const std::string line = std::string("forcefully sending unsent ") + name + " record";
        const int before = corvane.CountOutput(line);
        EXPECT_TRUE(corvane.WaitForOutputLine(line, 60s, before + 3)) << name;
    }
    int most_kept = 0;
    const std::string out = corvane.Stdout();
    for (size_t at = 0; (at = out.find(" kept)", at)) != std::string::npos; ++at) {
        const size_t open = out.rfind('(', at);
        most_kept = std::max(most_kept, std::stoi(out.substr(open + 1, at - open - 1)));
    }
    EXPECT_GE(most_kept, 1);
    EXPECT_LE(most_kept, 3) << "one kept acknowledgement per row in flight";
    EXPECT_EQ(corvane.CountOutput("no more messages are taken"), 0);

    // Nothing more is published from here on.
    ASSERT_TRUE(disk.Free());
    for (const PlainSource& p : kPlainSources) {
        SCOPED_TRACE(p.table);
        EXPECT_TRUE(WaitUntil([&] { return Rows(p, " where TxStatus = 255") == kRecords; }, 60s))
            << Rows(p, " where TxStatus = 255") << " of " << kRecords << " rows delivered";
    }
}

// The AIO and DIO sources alone, the AIO ring holding one row, and an
// operator's sqlite3 session that holds the AIO file for 40 s.
class CorvaneLockedRing : public CorvaneFlow {
  protected:
    const PlainSource& aio = kPlainSources[0];
    const PlainSource& dio = kPlainSources[1];

    void StartWithOneAioRow() {
        for (const char* key : {"TEMPERATUREDataSourceEnable", "EMeterRS485Line1DataSourceEnable",
                                "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
            Set(board::kDataSourcesCfg, key, "0");
        ASSERT_TRUE(corvane.Start("Corvane"));
        ASSERT_TRUE(WaitReady(corvane));
        ASSERT_TRUE(cap.Publish(aio.record_topic, AioRecord(1), 1));
        ASSERT_TRUE(WaitUntil([&] { return Rows(aio, "") == 1; }));
    }
    void LockAioFile() {
        ASSERT_TRUE(lock.Start("sqlite3",
                               {"-cmd", "BEGIN EXCLUSIVE;", root.Path(aio.db), ".shell sleep 40"}));
        ASSERT_TRUE(WaitUntil([&] {
            return CommandOutput({"sqlite3", root.Path(aio.db), "select count(*) from AIO_table"})
                .empty();
        }));
    }
    // AIO and DIO records of requests 2 .. n + 1, one of each in turn.
    void PublishBoth(int n) {
        for (int id = 2; id <= n + 1; ++id) {
            ASSERT_TRUE(cap.Publish(aio.record_topic, AioRecord(id), 1));
            ASSERT_TRUE(cap.Publish(dio.record_topic, DioRecord(id), 1));
        }
    }
    // `what` of every row of the ring, in row order, joined by ",".
    std::string InRowOrder(const PlainSource& p, const std::string& what) {
        return Sql(p, "select group_concat(" + what + ") from (select * from " + p.table +
                          " order by rowid)");
    }

    Process lock;
};

// A ring whose file another process holds locked keeps its own records,
// in arrival order; the records of the other rings are stored at once, and
// the locked ring's records follow once the lock goes.
TEST_F(CorvaneLockedRing, ALockedRingKeepsItsRecordsWhileTheOtherRingsStoreTheirs) {
    ASSERT_NO_FATAL_FAILURE(StartWithOneAioRow());
    ASSERT_NO_FATAL_FAILURE(LockAioFile());
    constexpr int kEach = 6;
    ASSERT_NO_FATAL_FAILURE(PublishBoth(kEach));
    EXPECT_TRUE(WaitUntil([&] { return Rows(dio, "") == kEach; }));
    EXPECT_TRUE(lock.Running()) << "the DIO records waited for the AIO lock";
    EXPECT_EQ(corvane.CountOutput("AIO record kept to be written later"), kEach);
    EXPECT_EQ(corvane.CountOutput("DIO record kept"), 0);
    EXPECT_EQ(InRowOrder(dio, "RequestId"), "2,3,4,5,6,7");
    EXPECT_TRUE(corvane.WaitForOutputLine("The oldest kept AIO record can not be written yet"));

    ASSERT_TRUE(lock.WaitForExit(60s).has_value());
    ASSERT_TRUE(WaitUntil([&] { return Rows(aio, "") == 1 + kEach; }));
    EXPECT_EQ(InRowOrder(aio, "RecordNumber || ':' || RequestId"), "1:1,2:2,3:3,4:4,5:5,6:6,7:7");
}

// The same with the AIO file already locked when the collector starts: the
// ring's last number cannot be read then, and the AIO records are kept, not
// refused, and stored in order, numbered on from the last row, once the lock
// goes.
TEST_F(CorvaneLockedRing, ARingLockedAtStartKeepsItsRecordsUntilItsNumberCanBeRead) {
    ASSERT_NO_FATAL_FAILURE(StartWithOneAioRow());
    ASSERT_TRUE(corvane.Stop().has_value());
    ASSERT_NO_FATAL_FAILURE(LockAioFile());
    Process again;
    ASSERT_TRUE(again.Start("Corvane"));
    ASSERT_TRUE(WaitReady(again));
    constexpr int kEach = 3;
    ASSERT_NO_FATAL_FAILURE(PublishBoth(kEach));
    EXPECT_TRUE(WaitUntil([&] { return Rows(dio, "") == kEach; }));
    EXPECT_TRUE(lock.Running()) << "the DIO records waited for the AIO lock";
    EXPECT_EQ(again.CountOutput("AIO record kept to be written later"), kEach);

    ASSERT_TRUE(lock.WaitForExit(60s).has_value());
    EXPECT_TRUE(WaitUntil([&] { return Rows(aio, "") == 1 + kEach; }));
    EXPECT_EQ(InRowOrder(aio, "RecordNumber || ':' || RequestId"), "1:1,2:2,3:3,4:4");
}

}  // namespace
