/*
 * Keeps a bounded log of commands in a SQLite table, one row per record with its time stamp, ring
 * number and status. Configure stores the settings, ReadLastRecordID takes up the numbering from
 * the table, and WriteDB then adds rows, so a start calls them in that order. A write goes from
 * WriteDB to WriteRecords, which opens the database, picks the next number and hands the row to
 * the shared ring writer; RingLines receives that writer's progress and retries. A missing file or
 * table is made by CreateCDB through an external script. The settings and the last number are
 * shared under one mutex.
 */
#include "command_processor/command_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "common/file_utils.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "records/sqlite_handles.h"
#include "records/sqlite_ring.h"

namespace gw::command {

namespace {

using records::SqliteConnection;
using records::SqliteStatement;

constexpr int kBusyTimeoutMs = 5000;
// These two names go to the creation script only; reads and writes use the path and table name in
// the configuration.
constexpr const char* kDatabaseFile = "Ravelle.db";
constexpr const char* kTableName = "Ravelle_table";

// Adds the quotes of an SQL identifier but does not double a quote inside the name, so the names
// passed here must have gone through NamesUsable first.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Keeps the low 16 bits of the parsed number: "65537" gives 1 and "-1" gives 65535. A NULL column
// or a text without leading digits gives 0.
uint16_t Low16(const char* text) {
    return static_cast<uint16_t>(text != nullptr ? std::strtol(text, nullptr, 10) & 0xFFFF : 0);
}

// Carries the wanted column name into the sqlite callback and the number found back out.
struct LastRecord {
    std::string column;
    uint16_t number = 0;
};

// Runs once per result row, so an empty table never reaches it and the number keeps the value set
// before the query. The name comparison is case-sensitive, and a column that is not found also
// leaves the number as it was. Returning 0 tells SQLite to go on; another value would make the
// query fail.
int LastRecordCallback(void* data, int argc, char** argv, char** column_names) {
    auto* last = static_cast<LastRecord*>(data);
    for (int i = 0; i < argc; ++i) {
        if (column_names[i] != nullptr && last->column == column_names[i]) {
            std::printf("RECORD_NUMBER Column Name: %s\n", column_names[i]);
            last->number = Low16(argv[i]);
            std::printf("gui16_LatestRecordID = %d\n", last->number);
        }
    }
    return 0;
}

}  // namespace

// The settings are stored even when the names are unusable; the reads and writes test them again
// and return -1.
void CommandLog::Configure(const DBConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
    if (!NamesUsable()) {
        std::printf(
            "Command log: the table, record-number column and four column names must be plain "
            "names; no row will be written\n");
    }
}

// Takes no lock itself: callers hold mutex_. Four columns are required because the INSERT has
// exactly four placeholders.
bool CommandLog::NamesUsable() const {
    if (config_.i8_ColumnNames.size() != 4 || !records::IsPlainSqlName(config_.i8_TableName) ||
        !records::IsPlainSqlName(config_.i8_DELQueryCol)) {
        return false;
    }
    for (const std::string& column : config_.i8_ColumnNames) {
        if (!records::IsPlainSqlName(column)) {
            return false;
        }
    }
    return true;
}

// Waits for a write under way, including its retries, so a caller never sees a number that the
// write may still give back.
uint16_t CommandLog::RecordNumber() {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_number_;
}

// Without force an existing database file is left alone. With force the script runs even so, which
// is needed when the file is there but its table is not. mutex_ is already held when the methods
// below get here, so it must not be locked again.
void CommandLog::CreateCDB(bool force) const {
    struct stat st;
    if (!force && !config_.i8_DatabaseName.empty() &&
        stat(RootPath(config_.i8_DatabaseName).c_str(), &st) == 0) {
        return;
    }
    if (CheckDirectoryExists(kAppDataDir) != 1) {
        std::printf("Failed due to Not a directory or I/O Error\n");
        return;
    }
    if (MakeDirectories(kRavelleDbDir) != 0) {
        std::perror("failed to create the directory 'Ravelle/Db'");
        return;
    }
    // The script's result is not looked at: the next open or statement tells.
    RunCommand({kTabwiseScript, "--command", "create_table", "--databasepath", kRavelleDbDir,
                "--database", kDatabaseFile, "--table", kTableName, "--config",
                kDatabaseColumnsFile});
}

namespace {

// Opens the database: three attempts, then the creation step and one more.
bool OpenDatabase(SqliteConnection& db, const std::string& path,
                  const std::function<void()>& create, bool log) {
    // The attempts follow each other without a pause.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (db.Open(RootPath(path), kBusyTimeoutMs)) {
            std::printf("Connection to database '%s' is successfull\n", path.c_str());
            if (log) {
                WriteLogMessage("Connection to database '%s' is successfull\n", path.c_str());
            }
            return true;
        }
        std::printf("Can not connect database '%s', so retrying %d time\n", path.c_str(), attempt);
        if (log) {
            WriteLogMessage("Can not connect database '%s', so retrying %d time\n", path.c_str(),
                            attempt);
        }
        db.Close();
    }
    // Reports no result, so the single open after it decides. The callers pass CreateCDB(false),
    // which does nothing if the file exists.
    create();
    if (db.Open(RootPath(path), kBusyTimeoutMs)) {
        std::printf("Connection to database '%s' is successfull\n", path.c_str());
        return true;
    }
    std::fprintf(stderr, "Can't Connect to database '%s'\nError message: %s\n", path.c_str(),
                 db.Error().c_str());
    WriteLogMessage("Can't Connect to database '%s'\nError message: %s\n", path.c_str(),
                    db.Error().c_str());
    return false;
}

// The command log's lines for each ring step, and its pause between two
// attempts of a statement (in whole seconds; a missing table is made again
// first, whether or not the database file exists).
class RingLines : public records::RingWriteReport {
  public:
    RingLines(const std::string& table, uint16_t number, uint32_t wait_seconds,
              std::function<void()> remake_table)
        : table_(table),
          number_(number),
          wait_seconds_(wait_seconds),
          remake_table_(std::move(remake_table)) {}

    void Starting(records::RingStep step, const std::string& sql) override {
        if (step == records::RingStep::kDelete) {
            std::printf("sqlite DELETE query:\n%s\n", sql.c_str());
            WriteLogMessage("sqlite DELETE query:\n%s\n", sql.c_str());
        } else if (step == records::RingStep::kInsert) {
            std::printf(
                "Record number in PackDatabaseWriteRecord : psRavelleDBData->ui16_RecordNumber : "
                "%d\n",
                number_);
            std::printf("Record Number to be inserted = %d\n", number_);
        }
    }
    void Counted(int32_t rows) override {
        std::printf("Total Records present in table %s = %d\n", table_.c_str(), rows);
        WriteLogMessage("Total Records present in table %s = %d\n", table_.c_str(), rows);
    }
    void Deleted() override {
        std::printf("Deleted Record %d from table '%s'\n", number_, table_.c_str());
    }
    // The table is made again before the pause, so the next attempt can find it. The case is
    // recognised by SQLite's message text, such as "no such table: x"; other errors only wait.
    void BeforeRetry(records::RingStep /*step*/, const std::string& error) override {
        std::printf("retry after waiting for an interval of '%d'seconds\n",
                    static_cast<int>(wait_seconds_));
        if (error.find("no such table") != std::string::npos) {
            WriteLogMessage("No such table : %s. Creating it again...\n", table_.c_str());
            remake_table_();
        }
        std::printf("Monotonic time: %.3f\n", MonotonicSeconds());
        Wait(static_cast<int32_t>(wait_seconds_));
    }
    void Failed(records::RingStep step, const std::string& error) override {
        switch (step) {
            case records::RingStep::kCount:
                std::printf(
                    "can not get total number of records from table '%s'\nError message: %s\n",
                    table_.c_str(), error.c_str());
                WriteLogMessage(
                    "can not get total number of records from table '%s'\nError message: %s\n",
                    table_.c_str(), error.c_str());
                return;
            case records::RingStep::kDelete:
                std::fprintf(stderr, "Unable to delete a row from table '%s'\nError message:%s\n",
                             table_.c_str(), error.c_str());
                return;
            case records::RingStep::kInsert:
                std::printf("Fail to insert record with ID-%d :Error message: %s\n", number_,
                            error.c_str());
                return;
        }
    }

  private:
    // A reference, not a copy: the string must outlive this object. WriteRecords passes the name
    // inside config_, which stays unchanged while mutex_ is held.
    const std::string& table_;
    uint16_t number_;
    uint32_t wait_seconds_;
    std::function<void()> remake_table_;
};

}  // namespace

// Called with mutex_ held. The number is advanced before the write because the row and the ring
// step both need it, and is taken back if the write fails.
int CommandLog::WriteRecords(const std::string& stamp, const std::string& record, uint16_t status) {
    if (!NamesUsable()) {
        std::printf("Command log: no usable table configuration\n");
        return -1;
    }
    const std::string& table = config_.i8_TableName;
    SqliteConnection db;
    if (!OpenDatabase(
            db, config_.i8_DatabaseName, [this] { CreateCDB(false); }, false)) {
        return -1;
    }
    std::printf("LAST RECORD ID READ FROM TABLE %d\n", record_number_);
    const uint16_t max = config_.ui16_MAXRecords;
    // A ring lowered below its last number wraps at once instead of growing.
    record_number_ = records::NextRingNumber(record_number_, max);
    std::printf("INCREMENTED LAST RECORD ID READ FROM TABLE %d\n", record_number_);
    std::string columns;
    for (const std::string& column : config_.i8_ColumnNames) {
        columns += (columns.empty() ? "" : ",") + Quoted(column);
    }
    std::printf("Concatenated Column String = %s\n", columns.c_str());

    // The count, the row that gives way and the new row go in one
    // transaction: a kill or a failed insert between them never leaves the
    // ring a row short. Full (or over full after MaxRowsCount was lowered):
    // the row with the new number goes, and so does every row numbered
    // beyond the ring.
    records::SqliteRing ring;
    ring.table = Quoted(table);
    ring.number_column = Quoted(config_.i8_DELQueryCol);
    ring.size = max;
    ring.trim_beyond_size = true;
    ring.tries = config_.ui16_MAXDBRetry;
    records::RingRow row;
    row.number = record_number_;
    // Values are bound by position, so the configured columns must be in the order stamp, number,
    // record, status. i8_DELQueryCol has to name the second one, since the ring looks for row
    // numbers there.
    row.insert_sql = "INSERT INTO " + Quoted(table) + " (" + columns + ") VALUES (?1, ?2, ?3, ?4);";
    row.bind = [&](SqliteStatement* insert) {
        return insert->BindText(1, stamp) && insert->BindInt(2, row.number) &&
               insert->BindText(3, record) && insert->BindInt(4, status);
    };
    // Forced, because the database has just been opened and its file exists; an unforced call
    // would return before making the table.
    RingLines lines(table, record_number_, config_.ui32_DBWaitInterval,
                    [this] { CreateCDB(true); });
    if (!records::WriteRingRow(db, ring, row, &lines, nullptr)) {
        // Gives the unused number back: if 5 was taken, the last number is 4 again and 5 is free
        // for the next record.
        record_number_ = static_cast<uint16_t>(record_number_ - 1);
        std::printf("DECREMENTED RECORD NUMBER: %d\n", record_number_);
        std::printf("Returning FAILURE from function 'WriteRecords'\n");
        return -1;
    }
    std::printf("Records Stored in table '%s' successfully\n", table.c_str());
    std::printf("Record - %d inserted successfully\n", record_number_);
    return 0;
}

// The stamp is taken under the lock, so stamps are made in the order the rows are written. A
// record longer than kMaxRecordChars is cut to that length, and a shorter one is stored whole.
int CommandLog::WriteDB(const std::string& record, uint16_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    char stamp[26] = {};
    GetTimeStamp(stamp, sizeof stamp);
    std::printf("RavelleDBData.ui8_ProcessTimeStamp = %s\n", stamp);
    if (WriteRecords(stamp, record.substr(0, kMaxRecordChars), status) == 0) {
        std::printf("Success: Database Written Successfully\n");
        WriteLogMessage("Success: Database Written Successfully\n");
        return 0;
    }
    std::printf("Failure: Fail to write Database\n");
    WriteLogMessage("Failure: Fail to write Database\n");
    return -1;
}

// On failure record_number_ keeps its earlier value. An empty table is a success and sets it to 0.
int CommandLog::ReadLastRecordID() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!NamesUsable()) {
        return -1;
    }
    const std::string& table = config_.i8_TableName;
    SqliteConnection db;
    if (!OpenDatabase(
            db, config_.i8_DatabaseName, [this] { CreateCDB(false); }, true)) {
        return -1;
    }
    // Looks for the newest row by SQLite's row id, not for the highest number. In a ring of 100
    // that has wrapped, the newest row may hold 3 while older rows still go up to 100, and
    // numbering must go on from 3.
    const std::string sql = "select * from " + Quoted(table) +
                            " where oid = (select max(oid) from " + Quoted(table) + ")";
    std::printf("sqlite read last record query:\n%s\n", sql.c_str());
    // A retry setting of 0 still gives one attempt.
    const int tries = config_.ui16_MAXDBRetry < 1 ? 1 : config_.ui16_MAXDBRetry;
    LastRecord last;
    last.column = config_.i8_DELQueryCol;
    std::string error;
    for (int n = 1;; ++n) {
        last.number = 0;
        if (db.Exec(sql, &error, LastRecordCallback, &last)) {
            record_number_ = last.number;
            std::printf("Read last Record number '%d' from table '%s'\n", last.number,
                        table.c_str());
            WriteLogMessage("Read last Record number '%d' from table '%s'\n", last.number,
                            table.c_str());
            std::printf("Returning SUCCESS from function 'ReadLastRecordID'\n");
            WriteLogMessage("Returning SUCCESS from function 'ReadLastRecordID'");
            return 0;
        }
        std::printf("can't read last record from table '%s'\nError message:%s\n", table.c_str(),
                    error.c_str());
        WriteLogMessage("can't read last record from table '%s'\nError message:%s\n", table.c_str(),
                        error.c_str());
        // Tested before the pause and the table's creation, so the last failure does neither: 3
        // tries make at most 2 pauses, and a single try never makes the table again.
        if (n >= tries) {
            break;
        }
        std::printf("retry after waiting for an interval of '%d'seconds\n",
                    static_cast<int>(config_.ui32_DBWaitInterval));
        if (error.find("no such table") != std::string::npos) {
            WriteLogMessage("no such table : %s\n", table.c_str());
            CreateCDB(true);
        }
        Wait(static_cast<int32_t>(config_.ui32_DBWaitInterval));
    }
    std::fprintf(stderr, "can not read last record from table '%s'\nError Message:%s\n",
                 table.c_str(), error.c_str());
    WriteLogMessage("can not read last record from table '%s'\nError Message:%s\n", table.c_str(),
                    error.c_str());
    std::printf("Returning FAILURE from function 'ReadLastRecordID'\n");
    return -1;
}

}  // namespace gw::command
