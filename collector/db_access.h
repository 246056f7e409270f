// Connections to the record databases, the statement retry rule, the creation
// of a missing database through the table-creation script, and the start-up
// read of the last record number.
#pragma once

#include <functional>
#include <string>

#include "collector/corvane_types.h"
#include "records/sqlite_handles.h"

// One connection, opened for one operation and closed when it goes.
class CorvaneDb {
  public:
    // Opens RootPath(path) (an empty file is created when it is missing) with
    // the busy wait below.
    bool Open(const std::string& path);
    void Close() { conn_.Close(); }
    const gw::records::SqliteConnection& Connection() const { return conn_; }
    // SQLite's error text of the last failure on this connection.
    std::string Error() const { return conn_.Error(); }

  private:
    gw::records::SqliteConnection conn_;
};

// How long a busy database is waited for inside one attempt: the send thread's
// read and the network thread's write or update meet on the same file.
constexpr int kBusyTimeoutMs = 1000;

// Opens `path` the way the collector does: up to 3 attempts, then the source's
// creation step and one more attempt. `log_text` (may be null) goes to the
// log after each failed attempt. False after the last failure.
bool OpenCorvaneDb(CorvaneDb* db, Source src, const std::string& path, const char* log_text);

// Runs `attempt` (which returns true on success and sets *error otherwise) up
// to `tries` times (at least once). Between two attempts: `retry_line` is
// printed with the wait, the table-creation command runs when the error
// contains "no such table", then the pause (`wait` in milliseconds or whole
// seconds). `fail_line` (printf form with the error text) is printed after
// every failed attempt.
struct RetryRule {
    int tries = 1;
    int32_t wait = 0;
    bool wait_in_ms = false;
    const char* retry_line = "retry after waiting for an interval of '%d'seconds\n";
    bool log = false;  // also log "retry after waiting" / "no such table"
    // Asked after a failed attempt: true ends the run there, without a
    // further attempt or pause (none: every attempt is made).
    std::function<bool()> give_up;
};
bool RunWithRetry(Source src, const RetryRule& rule,
                  const std::function<bool(std::string* error)>& attempt,
                  const std::function<void(const std::string& error)>& on_failed_attempt,
                  std::string* last_error);
// What RunWithRetry does between two attempts: the retry line, the
// table-creation command for a missing table, the pause.
void PauseBeforeRetry(Source src, const RetryRule& rule, const std::string& error);

// The creation step of one source: nothing when the database file exists;
// otherwise the directory levels and the table-creation command.
void CreateCorvaneSourceDB(Source src, const std::string& path);

// The table-creation command of a source on its own (directory levels and the
// script, without the file test). Returns the script's status (not examined by
// the callers) or -1 when the directories could not be made.
int RunTableCreation(Source src);

// For every source, the creation step when its database file is missing.
int CreateCorvaneDataBases(CorvaneMainStructure* s);

// Reads the record number of the last row (highest rowid) into the source's
// ring number. 0, or -1 leaving it untouched (*failure_code, when given:
// SQLite's code of the failure). `storage_failure_ends_read`: a failure of
// the database file (locked, failing) ends the read after that attempt.
int ReadLastSourceRecordID(CorvaneMainStructure* s, Source src, int* failure_code = nullptr,
                           bool storage_failure_ends_read = false);

// Row callback of the last-row query (user data: the record-number column
// name); the number goes into gui16_LatestRecordID.
int LatestRecordIDCallback(void* data, int argc, char** argv, char** column_names);
extern uint16_t gui16_LatestRecordID;
