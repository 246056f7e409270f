#include "command_processor/command_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "common/file_utils.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "records/sqlite_handles.h"

namespace gw::command {

namespace {

using records::SqliteConnection;
using records::SqliteStatement;

constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kDatabaseFile = "Ravelle.db";
constexpr const char* kTableName = "Ravelle_table";

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

uint16_t Low16(const char* text) {
    return static_cast<uint16_t>(text != nullptr ? std::strtol(text, nullptr, 10) & 0xFFFF : 0);
}

struct LastRecord {
    std::string column;
    uint16_t number = 0;
};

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

void CommandLog::Configure(const DBConfig& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_ = config;
    if (!NamesUsable()) {
        std::printf(
            "Command log: the table, record-number column and four column names must be plain "
            "names; no row will be written\n");
    }
}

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

uint16_t CommandLog::RecordNumber() {
    std::lock_guard<std::mutex> lock(mutex_);
    return record_number_;
}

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

}  // namespace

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
    const int tries = config_.ui16_MAXDBRetry < 1 ? 1 : config_.ui16_MAXDBRetry;
    // One statement with its attempts; a missing table is made again between
    // attempts, whether or not the database file exists.
    auto run = [&](const std::function<bool(std::string*)>& attempt, std::string* error) {
        for (int n = 1;; ++n) {
            if (attempt(error)) {
                return true;
            }
            if (n >= tries) {
                return false;
            }
            std::printf("retry after waiting for an interval of '%d'seconds\n",
                        static_cast<int>(config_.ui32_DBWaitInterval));
            if (error->find("no such table") != std::string::npos) {
                WriteLogMessage("No such table : %s. Creating it again...\n", table.c_str());
                CreateCDB(true);
            }
            std::printf("Monotonic time: %.3f\n", MonotonicSeconds());
            Wait(static_cast<int32_t>(config_.ui32_DBWaitInterval));
        }
    };

    std::printf("LAST RECORD ID READ FROM TABLE %d\n", record_number_);
    const uint16_t max = config_.ui16_MAXRecords;
    // A ring lowered below its last number wraps at once instead of growing.
    record_number_ =
        (max > 0 && record_number_ >= max) ? 1 : static_cast<uint16_t>(record_number_ + 1);
    std::printf("INCREMENTED LAST RECORD ID READ FROM TABLE %d\n", record_number_);
    std::string columns;
    for (const std::string& column : config_.i8_ColumnNames) {
        columns += (columns.empty() ? "" : ",") + Quoted(column);
    }
    std::printf("Concatenated Column String = %s\n", columns.c_str());

    auto fail = [&]() {
        record_number_ = static_cast<uint16_t>(record_number_ - 1);
        std::printf("DECREMENTED RECORD NUMBER: %d\n", record_number_);
        std::printf("Returning FAILURE from function 'WriteRecords'\n");
        return -1;
    };

    std::string error;
    int32_t count = 0;
    const std::string count_sql = "SELECT COUNT(*) FROM " + Quoted(table);
    if (!run(
            [&](std::string* e) {
                return db.Exec(count_sql, e, records::CountRecordsCallback, &count);
            },
            &error)) {
        std::printf("can not get total number of records from table '%s'\nError message: %s\n",
                    table.c_str(), error.c_str());
        WriteLogMessage("can not get total number of records from table '%s'\nError message: %s\n",
                        table.c_str(), error.c_str());
        return fail();
    }
    std::printf("Total Records present in table %s = %d\n", table.c_str(), count);
    WriteLogMessage("Total Records present in table %s = %d\n", table.c_str(), count);

    // The row that gives way and the new row go in one transaction: a kill
    // or a failed insert between them never leaves the ring a row short.
    // Full (or over full after MaxRowsCount was lowered): the row with the
    // new number goes, and so does every row numbered beyond the ring.
    const bool full = count >= static_cast<int32_t>(max);
    const std::string del = "DELETE FROM " + Quoted(table) + " WHERE " +
                            Quoted(config_.i8_DELQueryCol) + " = ?1 OR (?2 > 0 AND " +
                            Quoted(config_.i8_DELQueryCol) + " > ?2);";
    auto begin = [&](std::string* e) {
        return db.InTransaction() || db.Exec("BEGIN IMMEDIATE", e);
    };
    auto rollback = [&] {
        std::string ignored;
        if (db.InTransaction()) {
            db.Exec("ROLLBACK", &ignored);
        }
    };
    auto delete_replaced = [&](std::string* e) {
        SqliteStatement stmt;
        if (!stmt.Prepare(db, del) || !stmt.BindInt(1, record_number_) || !stmt.BindInt(2, max) ||
            stmt.Step() != SQLITE_DONE) {
            *e = db.Error();
            return false;
        }
        return true;
    };
    // The table-creation script needs the write lock: a failed attempt for a
    // missing table gives it up.
    auto settle = [&](const std::string& e) {
        if (e.find("no such table") != std::string::npos) {
            rollback();
        }
    };
    if (full) {
        std::printf("sqlite DELETE query:\n%s\n", del.c_str());
        WriteLogMessage("sqlite DELETE query:\n%s\n", del.c_str());
        if (!run(
                [&](std::string* e) {
                    const bool done = begin(e) && delete_replaced(e);
                    if (!done) {
                        settle(*e);
                    }
                    return done;
                },
                &error)) {
            rollback();
            std::fprintf(stderr, "Unable to delete a row from table '%s'\nError message:%s\n",
                         table.c_str(), error.c_str());
            return fail();
        }
        std::printf("Deleted Record %d from table '%s'\n", record_number_, table.c_str());
    }

    const std::string insert =
        "INSERT INTO " + Quoted(table) + " (" + columns + ") VALUES (?1, ?2, ?3, ?4);";
    std::printf(
        "Record number in PackDatabaseWriteRecord : psRavelleDBData->ui16_RecordNumber : %d\n",
        record_number_);
    std::printf("Record Number to be inserted = %d\n", record_number_);
    bool stored = run(
        [&](std::string* e) {
            // A transaction that is gone took the DELETE with it: do it again.
            bool done = db.InTransaction() || (begin(e) && (!full || delete_replaced(e)));
            if (done) {
                SqliteStatement stmt;
                done = stmt.Prepare(db, insert) && stmt.BindText(1, stamp) &&
                       stmt.BindInt(2, record_number_) && stmt.BindText(3, record) &&
                       stmt.BindInt(4, status) && stmt.Step() == SQLITE_DONE;
                if (!done) {
                    *e = db.Error();
                }
            }
            if (!done) {
                settle(*e);
            }
            return done;
        },
        &error);
    if (stored) {
        stored = db.Exec("COMMIT", &error);
    }
    if (!stored) {
        rollback();
        std::printf("Fail to insert record with ID-%d :Error message: %s\n", record_number_,
                    error.c_str());
        return fail();
    }
    std::printf("Records Stored in table '%s' successfully\n", table.c_str());
    std::printf("Record - %d inserted successfully\n", record_number_);
    return 0;
}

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
    const std::string sql = "select * from " + Quoted(table) +
                            " where oid = (select max(oid) from " + Quoted(table) + ")";
    std::printf("sqlite read last record query:\n%s\n", sql.c_str());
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
