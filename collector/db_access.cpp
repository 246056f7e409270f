/*
 * Opens the SQLite files of the record sources, retries failed statements, has missing tables
 * created by a script and reads back the last stored record number. A failed open leads to
 * CreateCorvaneSourceDB, while a statement that finds no table leads through PauseBeforeRetry;
 * both end in RunTableCreation. ReadLastSourceRecordID uses the whole chain and gets its number
 * from LatestRecordIDCallback through gui16_LatestRecordID. That global serves every source, so
 * the read holds one mutex from the reset until the number is stored.
 */
#include "collector/db_access.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "collector/source_info.h"
#include "common/file_utils.h"
#include "common/log.h"
#include "common/number_parse.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/trace.h"
#include "records/sqlite_ring.h"

namespace {
const char* kModule = "db_access.cpp";
}

// Hand-over slot between the row callback and ReadLastSourceRecordID. It holds whichever source
// was read last, so other code should use ui16_DBRecordNumber.
uint16_t gui16_LatestRecordID = 0;

bool CorvaneDb::Open(const std::string& path) {
    return conn_.Open(RootPath(path), kBusyTimeoutMs);
}

bool OpenCorvaneDb(CorvaneDb* db, Source src, const std::string& path, const char* log_text) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (db->Open(path)) {
            printf("Connection to database '%s' is successfull\n", path.c_str());
            return true;
        }
        printf("Can not connect database '%s', so retrying %d time\n", path.c_str(), attempt);
        // The text goes in as an argument, so a percent sign in it is not taken as a format.
        if (log_text != nullptr)
            WriteLogMessage("%s", log_text);
    }
    // The creation step reports nothing back; the open after it decides. When the file already
    // exists the step does nothing and this is simply a fourth attempt.
    CreateCorvaneSourceDB(src, path);
    if (db->Open(path)) {
        printf("Connection to database '%s' is successfull\n", path.c_str());
        return true;
    }
    fprintf(stderr, "Can't Connect to database '%s'\nError message: %s\n", path.c_str(),
            db->Error().c_str());
    return false;
}

// With tries = 3 there are up to three attempts, three failure calls and two pauses. *last_error
// must be a valid pointer and may keep an earlier failure's text after a later success, so read it
// only when false is returned.
bool RunWithRetry(Source src, const RetryRule& rule,
                  const std::function<bool(std::string* error)>& attempt,
                  const std::function<void(const std::string& error)>& on_failed_attempt,
                  std::string* last_error) {
    int tries = rule.tries < 1 ? 1 : rule.tries;
    for (int n = 1;; ++n) {
        std::string error;
        if (attempt(&error))
            return true;
        *last_error = error;
        if (on_failed_attempt)
            on_failed_attempt(error);
        // Tested before the pause, so the final failure neither waits nor creates a table: with
        // one try, "no such table" is just returned.
        if (n >= tries || (rule.give_up && rule.give_up()))
            return false;
        PauseBeforeRetry(src, rule, error);
    }
}

// retry_line is used as a printf format and must hold exactly one %d, for the wait.
void PauseBeforeRetry(Source src, const RetryRule& rule, const std::string& error) {
    printf(rule.retry_line, rule.wait);
    if (rule.log)
        WriteLogMessage("retry after waiting");
    // Only the error text reaches this point, so the missing table is recognised by SQLite's
    // wording. The table is made before the pause, ready for the next attempt.
    if (error.find("no such table") != std::string::npos) {
        if (rule.log)
            WriteLogMessage("no such table");
        RunTableCreation(src);
    }
    // Also keeps a negative wait from the unsigned cast, where -1 would become 4294967295 ms.
    if (rule.wait > 0) {
        if (rule.wait_in_ms)
            SleepInMilliSecond(static_cast<uint32_t>(rule.wait));
        else
            Wait(rule.wait);
    }
}

namespace {

// The board path of the database directory levels the creation step makes.
constexpr const char* kAppDataDir = "/velm/disk/AppData/K718";
constexpr const char* kCorvaneDir = "/velm/disk/AppData/K718/Corvane";
constexpr const char* kDbDir = "/velm/disk/AppData/K718/Corvane/Db";

// mkdir of one level; an existing directory is success.
bool MakeLevel(const char* board_path) {
    std::string real = RootPath(board_path);
    if (mkdir(real.c_str(), 0755) == 0)
        return true;
    if (errno == EEXIST) {
        // mkdir gives EEXIST for a plain file of that name too, so only a real directory counts as
        // success.
        struct stat st;
        if (stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
    }
    return false;
}

}  // namespace

// kAppDataDir must already exist; only the two levels below it are made here, parent first, since
// mkdir makes one level at a time.
int RunTableCreation(Source src) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    if (CheckDirectoryExists(kAppDataDir) != 1) {
        printf("Failed due to Not a directory or I/O Error\n");
        if (src == Source::kAIO)
            WriteLogMessage("Failed due to Not a directory or I/O Error");
        return -1;
    }
    if (CheckDirectoryExists(kDbDir) != 1) {
        if (!MakeLevel(kCorvaneDir)) {
            printf("failed to create fst directory 'Corvane'\n");
            perror("failed to create fst directory 'Corvane'");
            WriteLogMessage("failed to create fst directory 'Corvane'");
            return -1;
        }
        if (!MakeLevel(kDbDir)) {
            printf("failed to create sec directory 'Db'\n");
            WriteLogMessage("failed to create sec directory 'Db'");
            return -1;
        }
    }
    // Database and table names come from SourceInfo, not from the configured DatabaseName and
    // TableName, so the two must agree for a retry to find the new table.
    return RunCommand({kTabwiseScript, "--command", "create_table", "--databasepath",
                       kCorvaneDbDirectory, "--database", info.db_file, "--table", info.table,
                       "--config", info.column_file});
}

void CreateCorvaneSourceDB(Source src, const std::string& path) {
    TRACE_START(kModule);
    struct stat st;
    // An empty path counts as missing. An existing file is left alone even if it lacks its table;
    // the retry path deals with that.
    if (!path.empty() && stat(RootPath(path).c_str(), &st) == 0) {
        TRACE_END(kModule);
        return;
    }
    RunTableCreation(src);
    TRACE_END(kModule);
}

int CreateCorvaneDataBases(CorvaneMainStructure* s) {
    TRACE_START(kModule);
    static const char* kPrinted[kSourceCount] = {
        "Creating first time AIODB",         "Creating first time DIODB",
        "Creating first time TemperatureDB", "Creating first time rs-485 DB",
        "Creating first time rs-232 DB",     "Creating first time SNMP DB"};
    static const char* kLogged[kSourceCount] = {
        "CreateCorvaneDataBases:Creating first time AIODB",
        "CreateCorvaneDataBases:Creating first time DIO DB",
        "CreateCorvaneDataBases:Creating first time Temperature DB",
        "CreateCorvaneDataBases:Creating first time rs-485 DB",
        "CreateCorvaneDataBases:Creating first time rs-232 DB",
        "CreateCorvaneDataBases:Creating first time SNMP DB"};
    // The index is also the Source value, so both message tables must keep the order of that enum.
    for (int i = 0; i < kSourceCount; ++i) {
        const std::string& path = s->CorvaneDBConfig.src[i].i8_DatabaseName;
        struct stat st;
        if (!path.empty() && stat(RootPath(path).c_str(), &st) == 0)
            continue;
        printf("%s\n", kPrinted[i]);
        WriteLogMessage("%s", kLogged[i]);
        CreateCorvaneSourceDB(static_cast<Source>(i), path);
    }
    WriteLogMessage("CreateCorvaneDataBases:Success");
    TRACE_END(kModule);
    return 0;
}

int LatestRecordIDCallback(void* data, int argc, char** argv, char** column_names) {
    // Reset for each row, so a row without the wanted column yields 0 and not an older number.
    gui16_LatestRecordID = 0;
    std::string column = data != nullptr ? static_cast<const char*>(data) : "";
    if (column.size() > kMaxConfigText)
        column.resize(kMaxConfigText);
    printf("RECORD_NUMBER Column Name: %s\n", column.c_str());
    for (int i = 0; i < argc; ++i) {
        // SQLite names are case-insensitive: the column that the INSERT and
        // the DELETE reach under this name is the one to read here.
        if (column_names[i] != nullptr && strcasecmp(column.c_str(), column_names[i]) == 0) {
            // A NULL record number counts as 0: the numbering restarts at 1.
            const int32_t v = argv[i] != nullptr ? gw::StrToLong32(argv[i], nullptr, 10) : 0;
            // Keeps the low 16 bits: a stored 65537 is read as 1.
            gui16_LatestRecordID = static_cast<uint16_t>(v & 0xFFFF);
            printf("gui16_LatestRecordID = %d\n", gui16_LatestRecordID);
        }
    }
    return 0;
}

int ReadLastSourceRecordID(CorvaneMainStructure* s, Source src, int* failure_code,
                           bool storage_failure_ends_read) {
    if (src != Source::kAIO && src != Source::kDIO && src != Source::kRS485)
        TRACE_START(kModule);
    const CorvaneSrcDBConfig& dbc = s->CorvaneDBConfig.src[src];
    // The rings' writers may read their numbers at once (the network thread
    // and the workers of kept records): the number passes through one global.
    static std::mutex read_mutex;
    // Held through all retries and pauses, so a slow read of one source delays the others.
    std::lock_guard<std::mutex> lock(read_mutex);
    // An empty table returns no row and the callback does not run; this 0 is then the result, and
    // the read succeeds.
    gui16_LatestRecordID = 0;
    int code = SQLITE_OK;
    if (failure_code != nullptr)
        *failure_code = SQLITE_OK;
    CorvaneDb db;
    if (!OpenCorvaneDb(&db, src, dbc.i8_DatabaseName, nullptr)) {
        printf("Returning FAILURE from function 'ReadLastRecordID'\n");
        return -1;
    }
    // A table name cannot be bound as a parameter, so it is joined into the text;
    // ReadCorvaneDBColumnsConfig stores only plain identifiers there.
    std::string sql = "select * from " + dbc.i8_TableName + " where oid = (select max(oid) from " +
                      dbc.i8_TableName + ")";
    RetryRule rule;
    rule.tries = dbc.ui16_MaxDatabaseAccessRetry;
    rule.wait = dbc.i32_DatabaseAccessWaitInterval;
    // The same configured number means milliseconds for RS485 and seconds for the others: 500 is
    // half a second or over eight minutes.
    rule.wait_in_ms = src == Source::kRS485;
    // Reads code by reference; the attempt sets it on failure before RunWithRetry asks.
    if (storage_failure_ends_read)
        rule.give_up = [&] { return gw::records::RingFailureIsStorage(code); };
    std::string column = dbc.i8_RecordNumberColumn;
    std::string last_error;
    bool ok = RunWithRetry(
        src, rule,
        [&](std::string* error) {
            if (db.Connection().Exec(sql, error, LatestRecordIDCallback,
                                     const_cast<char*>(column.c_str())))
                return true;
            // Fetched at once, before another call on the connection can replace it and before
            // Close.
            code = sqlite3_extended_errcode(db.Connection().Handle());
            return false;
        },
        [&](const std::string& error) {
            printf("can't read last record from table '%s'\nError message:%s\n",
                   dbc.i8_TableName.c_str(), error.c_str());
        },
        &last_error);
    db.Close();
    if (!ok) {
        if (failure_code != nullptr)
            *failure_code = code;
        fprintf(stderr, "can not read last record from table '%s'\nError Message:%s\n",
                dbc.i8_TableName.c_str(), last_error.c_str());
        printf("Returning FAILURE from function 'ReadLastRecordID'\n");
        return -1;
    }
    const char* lead = src == Source::kRS232 ? "RS232 " : src == Source::kSNMP ? "SNMP " : "";
    printf("%sRead last Record number '%d' from table '%s'\n", lead, gui16_LatestRecordID,
           dbc.i8_TableName.c_str());
    // Number and flag are set together and only after a successful query, so a failed read leaves
    // both as they were.
    s->CorvaneDBData.ui16_DBRecordNumber[src] = gui16_LatestRecordID;
    s->b_RecordNumberRead[src] = true;
    printf("Returning SUCCESS from function 'ReadLastRecordID'\n");
    return 0;
}
