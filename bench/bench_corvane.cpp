// Record collector benchmark, two ratios measured in the same run:
//  (a) records stored per second by Corvane from the broker, against raw
//      SQLite inserts of the same rows with the same discipline (open, count,
//      one DELETE+INSERT transaction, close for every row), right after it;
//      three rounds, the median of each rate;
//  (b) the drain rate of a 2,000-row unsent backlog of one source to an
//      acknowledging stub forwarder, against the broker round trip of one
//      message and its acknowledgement (two clients, QoS 0: the transport's
//      own latency). The collector sends one row per acknowledgement and per
//      send pass, so the drain is measured over a fixed window of the backlog.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_kit.h"
#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* kSources = "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg";
const char* kGeneric = "/root/CorvaneAppComponent/etc/Config/CorvaneGeneric.cfg";
const char* kAioCtrl = "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseCtrlConfig.cfg";
const char* kAioDb = "/velm/disk/AppData/K718/Corvane/Db/AIOCorvaneDB.db";
constexpr int kStoredRecords = 300;
constexpr int kBacklog = 2000;
constexpr auto kDrainWindow = 15s;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU seconds (user and system, all threads) a process has used so far;
// false when they cannot be read.
struct CpuSeconds {
    double user = 0;
    double system = 0;
};

bool ProcessCpu(pid_t pid, CpuSeconds* cpu) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3.. after the name: utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14)
            utime = std::stoull(field);
        if (n == 15)
            stime = std::stoull(field);
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    cpu->user = static_cast<double>(utime) / tick;
    cpu->system = static_cast<double>(stime) / tick;
    return true;
}

// The same for the calling thread.
CpuSeconds ThreadCpu() {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    CpuSeconds cpu;
    cpu.user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
    cpu.system = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
    return cpu;
}

int64_t CountRows(const std::string& path) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM AIO_table", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Counts the "stored" lines of Corvane's output as it grows, reading only
// what is new since the last call.
class StoredLineCounter {
  public:
    explicit StoredLineCounter(const std::string& path) : in_(path, std::ios::binary) {}

    int Count() {
        in_.clear();
        char chunk[65536];
        while (in_.read(chunk, sizeof chunk) || in_.gcount() > 0) {
            pending_.append(chunk, static_cast<size_t>(in_.gcount()));
            size_t end;
            while ((end = pending_.find('\n')) != std::string::npos) {
                if (pending_.compare(0, end, "AIO DataBase written Successfully") == 0)
                    ++count_;
                pending_.erase(0, end + 1);
            }
        }
        return count_;
    }

  private:
    std::ifstream in_;
    std::string pending_;
    int count_ = 0;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The rows of a table as (column count, values as SQLite gives them back).
std::vector<std::vector<sqlite3_value*>> ReadRows(sqlite3* db, sqlite3_stmt** keep) {
    std::vector<std::vector<sqlite3_value*>> rows;
    sqlite3_prepare_v2(db, "SELECT * FROM AIO_table ORDER BY rowid", -1, keep, nullptr);
    while (sqlite3_step(*keep) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        for (int i = 0; i < sqlite3_column_count(*keep); ++i)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(*keep, i)));
        rows.push_back(row);
    }
    return rows;
}

void Configure(TempRoot& root, bool forward, int rows, const char* pause_ms) {
    for (const char* key :
         {"DIODataSourceEnable", "TEMPERATUREDataSourceEnable", "EMeterRS485Line1DataSourceEnable",
          "EMeterRS232Line1DataSourceEnable", "SNMPLine1DataSourceEnable"})
        root.SetConfigValue(kSources, key, "0");
    root.SetConfigValue(kGeneric, "CustomerDataBaseReadWriteUpdateEnable", forward ? "0" : "1");
    root.SetConfigValue(kGeneric, "MainWhileLoopSleepInterval", pause_ms);
    root.SetConfigValue(kAioCtrl, "AIMaxRowsCount", std::to_string(rows));
    root.Write("/tmp/networkstatus", "1\n");
    root.MakeDirs("/velm/disk/AppData/K718");
}

bool StartCorvane(Process& p) {
    return p.Start("Corvane") && p.WaitForOutputLine("Success: mosquitto_client_connect", 20s) &&
           p.WaitForOutputLine("Subscribed (mid:", 10s, 18);
}

std::string AioRecord(int id) {
    return "\"<\",\"K718\",0," + std::to_string(id) +
           ",55,\"1.23_4.56\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
}

// (a) Corvane's store rate and the raw SQLite rate of the same rows.
// The CPU each side spends per stored row comes with the rates: the rest of
// a row's time is the disk's syncs, which both sides pay alike.
struct StoreCpu {
    CpuSeconds corvane;  // per row
    CpuSeconds raw;
};

CpuSeconds PerRow(const CpuSeconds& start, const CpuSeconds& end, double rows) {
    CpuSeconds d;
    d.user = (end.user - start.user) / rows;
    d.system = (end.system - start.system) / rows;
    return d;
}

bool MeasureStoreRates(double* corvane_rate, double* raw_rate, StoreCpu* cpu) {
    TempRoot root;
    Broker broker;
    if (!broker.Start())
        return false;
    MqttCapture cap;
    if (!cap.Connect())
        return false;
    Configure(root, false, kStoredRecords * 2, "1000");
    Process corvane;
    if (!StartCorvane(corvane))
        return false;

    const std::string db_path = root.Path(kAioDb);
    CpuSeconds corvane_cpu_start, corvane_cpu_end;
    if (!ProcessCpu(corvane.Pid(), &corvane_cpu_start))
        return false;
    auto start = Clock::now();
    for (int i = 1; i <= kStoredRecords; ++i)
        if (!cap.Publish("IOCard1/K736/A/AIOData", AioRecord(i), 1))
            return false;
    // The end is seen in Corvane's output, which it prints once a row is
    // committed: a reader polling the database would hold its lock now and
    // then and make Corvane's commits wait, which the reference never does.
    StoredLineCounter stored(corvane.StdoutPath());
    if (!WaitUntil([&] { return stored.Count() >= kStoredRecords; }, 300s, 5ms))
        return false;
    *corvane_rate = kStoredRecords / Seconds(Clock::now() - start);
    if (!ProcessCpu(corvane.Pid(), &corvane_cpu_end))
        return false;
    cpu->corvane = PerRow(corvane_cpu_start, corvane_cpu_end, kStoredRecords);
    corvane.Stop();
    if (CountRows(db_path) != kStoredRecords)
        return false;

    // The same rows into a fresh table made by the same script.
    const std::string copy_dir = "/velm/disk/AppData/K718/Corvane/Copy/";
    Process tabwise;
    if (!tabwise.Start(root.Path("/bin/Tabwise.sh"),
                       {"--command", "create_table", "--databasepath", copy_dir, "--database",
                        "AIOCopy.db", "--table", "AIO_table", "--config",
                        "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseColumnsConfig.cfg"}) ||
        !tabwise.WaitForExit(30s).has_value())
        return false;
    sqlite3* src = nullptr;
    sqlite3_open(db_path.c_str(), &src);
    sqlite3_stmt* keep = nullptr;
    auto rows = ReadRows(src, &keep);
    const std::string copy_path = root.Path(copy_dir + "AIOCopy.db");
    std::string places;
    for (size_t i = 0; i < rows.front().size(); ++i)
        places += i ? ",?" : "?";
    const std::string insert = "INSERT INTO AIO_table VALUES (" + places + ")";
    const CpuSeconds raw_cpu_start = ThreadCpu();
    start = Clock::now();
    for (const auto& row : rows) {
        sqlite3* db = nullptr;
        if (sqlite3_open(copy_path.c_str(), &db) != SQLITE_OK)
            return false;
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM AIO_table", -1, &count, nullptr);
        sqlite3_step(count);
        sqlite3_finalize(count);
        Exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr);
        for (size_t i = 0; i < row.size(); ++i)
            sqlite3_bind_value(st, static_cast<int>(i + 1), row[i]);
        bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        ok = ok && Exec(db, "COMMIT");
        sqlite3_close(db);
        if (!ok)
            return false;
    }
    *raw_rate = static_cast<double>(rows.size()) / Seconds(Clock::now() - start);
    cpu->raw = PerRow(raw_cpu_start, ThreadCpu(), static_cast<double>(rows.size()));
    for (auto& row : rows)
        for (sqlite3_value* v : row)
            sqlite3_value_free(v);
    sqlite3_finalize(keep);
    sqlite3_close(src);
    return CountRows(copy_path) == static_cast<int64_t>(rows.size());
}

// Round trip of one message and its acknowledgement between two clients.
double MeasureRoundTrip(MqttCapture& forwarder) {
    MqttCapture peer;
    if (!peer.Connect() || !peer.Subscribe("bench/ping", 0) || !forwarder.Subscribe("bench/ack", 0))
        return 0;
    constexpr int kTrips = 50;
    auto start = Clock::now();
    for (int i = 0; i < kTrips; ++i) {
        if (!forwarder.Publish("bench/ping", std::to_string(i), 0))
            return 0;
        if (!peer.WaitFor("bench/ping", 5s))
            return 0;
        if (!peer.Publish("bench/ack", std::to_string(i), 0))
            return 0;
        if (!forwarder.WaitFor("bench/ack", 5s))
            return 0;
    }
    return Seconds(Clock::now() - start) / kTrips;
}

// (b) Rows of a 2,000-row backlog acknowledged per second.
bool MeasureDrain(double* drain_rate, double* round_trip, int* drained) {
    TempRoot root;
    Broker broker;
    if (!broker.Start())
        return false;
    MqttCapture forwarder;
    if (!forwarder.Connect() || !forwarder.Subscribe("IOCard1/K736/C/AIODbPacket", 2))
        return false;
    Configure(root, true, kBacklog + 100, "100");

    // The backlog: a table made by the script, filled with unsent rows.
    Process tabwise;
    if (!tabwise.Start(
            root.Path("/bin/Tabwise.sh"),
            {"--command", "create_table", "--databasepath", "/velm/disk/AppData/K718/Corvane/Db/",
             "--database", "AIOCorvaneDB.db", "--table", "AIO_table", "--config",
             "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseColumnsConfig.cfg"}) ||
        !tabwise.WaitForExit(30s).has_value())
        return false;
    sqlite3* db = nullptr;
    sqlite3_open(root.Path(kAioDb).c_str(), &db);
    Exec(db, "BEGIN");
    for (int n = 1; n <= kBacklog; ++n) {
        std::string sql =
            "INSERT INTO AIO_table VALUES ('<','SITE0001','GW0001',0," + std::to_string(n) +
            ",'K718_1.0.0',99," + std::to_string(n) +
            ",'<','K718','0',1,'55','1.23_4.56','2024-05-01 10:00:00',0,'0000-00-00 00:00:00','>',"
            "'2024-05-01 10:00:" +
            std::to_string(n % 60) + "','>')";
        Exec(db, sql.c_str());
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);

    *round_trip = MeasureRoundTrip(forwarder);
    if (*round_trip <= 0)
        return false;

    Process corvane;
    if (!StartCorvane(corvane))
        return false;
    // Nothing goes out before the first message: a first acknowledgement opens
    // the gate (it matches no row).
    forwarder.Publish("IOCard1/K736/C/AIOSendStatus", "<,none,0,255,01/01/2024 00:00:00,>", 1);
    auto start = Clock::now();
    int acked = 0;
    while (Clock::now() - start < kDrainWindow && acked < kBacklog) {
        auto packet = forwarder.WaitFor("IOCard1/K736/C/AIODbPacket", 5s);
        if (!packet)
            break;
        // Fields 2 and 3 of the DbPacket: read time and record number.
        std::vector<std::string> f;
        size_t at = 0;
        for (size_t c; (c = packet->payload.find(',', at)) != std::string::npos; at = c + 1)
            f.push_back(packet->payload.substr(at, c - at));
        if (f.size() < 4)
            break;
        forwarder.Publish("IOCard1/K736/C/AIOSendStatus",
                          "<," + f[2] + "," + f[3] + ",255,01/01/2024 00:00:00,>", 2);
        ++acked;
    }
    *drain_rate = acked / Seconds(Clock::now() - start);
    *drained = acked;
    return acked > 0;
}

}  // namespace

int main() {
    // Both rates are bound by the disk's syncs, which other work on the
    // machine slows down unevenly: three rounds, the median of each.
    constexpr int kRounds = 3;
    std::vector<double> corvane_rates;
    std::vector<double> raw_rates;
    for (int round = 1; round <= kRounds; ++round) {
        double corvane_rate = 0, raw_rate = 0;
        StoreCpu cpu;
        if (!MeasureStoreRates(&corvane_rate, &raw_rate, &cpu)) {
            fprintf(stderr, "bench_corvane: store measurement failed\n");
            return 1;
        }
        printf(
            "(a) round %d, stored records/s: Corvane %.1f, raw SQLite %.1f (same rows, "
            "open/count/transaction/close per row)\n",
            round, corvane_rate, raw_rate);
        printf(
            "(a) round %d, per row: Corvane %.2f ms (CPU user %.2f + system %.2f ms), raw SQLite "
            "%.2f ms (CPU user %.2f + system %.2f ms)\n",
            round, 1000.0 / corvane_rate, cpu.corvane.user * 1000, cpu.corvane.system * 1000,
            1000.0 / raw_rate, cpu.raw.user * 1000, cpu.raw.system * 1000);
        corvane_rates.push_back(corvane_rate);
        raw_rates.push_back(raw_rate);
    }
    const double corvane_rate = gwbench::Median(corvane_rates);
    const double raw_rate = gwbench::Median(raw_rates);
    printf(
        "(a) medians: Corvane %.1f, raw SQLite %.1f records/s; ratio Corvane/raw SQLite = %.3f\n",
        corvane_rate, raw_rate, corvane_rate / raw_rate);
    gwbench::PrintResult({"Corvane records stored from the broker (median of 3)", corvane_rate,
                          "records/s", "raw SQLite, same discipline", raw_rate, "higher",
                          ">= 0.8"});

    double drain = 0, round_trip = 0;
    int drained = 0;
    if (!MeasureDrain(&drain, &round_trip, &drained)) {
        fprintf(stderr, "bench_corvane: drain measurement failed\n");
        return 1;
    }
    printf(
        "(b) backlog of %d rows: %d rows drained in the window, %.2f rows/s; broker round "
        "trip %.3f ms (%.1f round trips/s)\n",
        kBacklog, drained, drain, round_trip * 1000.0, 1.0 / round_trip);
    printf(
        "(b) ratio drain rate/round-trip rate = %.5f (one row per send pass: the pass lasts "
        "MainWhileLoopSleepInterval + 1000 ms)\n",
        drain * round_trip);
    gwbench::PrintResult({"Corvane backlog drained to a forwarder", drain, "rows/s",
                          "broker round trips", 1.0 / round_trip, "higher", "-"});
    return 0;
}
