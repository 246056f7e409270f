// The SQLite handles of the record stores, each owned by a small type that
// closes it when it goes: a connection to one database file and a prepared
// statement on it. Every daemon that keeps records or a command log in SQLite
// opens, prepares, binds and steps through these, so that no early return
// leaves a file open or a statement unfinalized (an unfinalized statement
// keeps its connection, and with it a lock on the file).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace gw::records {

// Error() after Open() with an empty name.
constexpr const char* kRefusedFileName = "no database file name (a refused path)";

// Row callback of Exec(): the signature sqlite3_exec calls for each row.
using SqliteRowCallback = int (*)(void* context, int argc, char** argv, char** column_names);

// One connection to a database file, closed by the destructor.
class SqliteConnection {
  public:
    SqliteConnection() = default;
    ~SqliteConnection() { Close(); }
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens `file` (as given: the caller resolves board paths) for reading and
    // writing, creating an empty file when it is missing, and waits up to
    // `busy_timeout_ms` for a lock another connection holds. After a failed
    // open the handle is kept until Close() so that Error() can tell why.
    // An empty name is refused (Error() is kRefusedFileName): it is what
    // RootPath() gives for a path it refused, and SQLite would open a private
    // temporary database for it.
    bool Open(const std::string& file, int busy_timeout_ms);
    // Closes the connection (statements prepared on it must be gone first).
    void Close();

    sqlite3* Handle() const { return db_; }
    // SQLite's text for the last failure on this connection ("out of memory"
    // when there is no handle at all; kRefusedFileName after an empty name).
    std::string Error() const;

    // Runs one or more statements; `row` (may be null) is called with
    // `context` for every result row. False with SQLite's error text in
    // *error (may be null) on failure.
    bool Exec(const std::string& sql, std::string* error, SqliteRowCallback row = nullptr,
              void* context = nullptr) const;

    // True while a transaction opened with BEGIN is still open (SQLite may
    // have rolled it back itself after a failed statement).
    bool InTransaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const { return db_ != nullptr ? sqlite3_changes(db_) : 0; }

  private:
    sqlite3* db_ = nullptr;
    bool refused_ = false;  // the last Open() was given an empty name
};

// One prepared statement, finalized by the destructor. It must not outlive
// the connection it was prepared on.
class SqliteStatement {
  public:
    SqliteStatement() = default;
    ~SqliteStatement() { Finalize(); }
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Prepares the first statement of `sql` on `db`; on failure the reason is
    // db.Error().
    bool Prepare(const SqliteConnection& db, const std::string& sql);
    void Finalize();

    // Parameters count from 1. Texts are bound whole (an embedded NUL stays)
    // and copied, so the argument need not outlive the statement.
    bool BindText(int index, const std::string& text);
    bool BindInt(int index, int64_t value);
    bool BindDouble(int index, double value);
    bool BindNull(int index);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code (the text is the
    // connection's Error()).
    int Step();
    // Columns of the current row, counted from 0; NULL reads as 0 or "".
    int64_t ColumnInt(int column) const;
    std::string ColumnText(int column) const;

    sqlite3_stmt* Handle() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// True when `name` (a table or column name from a configuration file) is a
// plain SQL name: a letter or '_', then letters, digits and '_'. Only such
// names are ever put into a statement's text, always in double quotes.
bool IsPlainSqlName(const std::string& name);

// Row callback of "SELECT COUNT(*) FROM <table>": stores each column value,
// read as a decimal number (NULL as 0), into the count that `data` points to
// (an int32_t), or into gi32_RecordCount when `data` is null, and prints
// "total records = %d\n". Returns 0.
int CountRecordsCallback(void* data, int argc, char** argv, char** column_names);
extern int32_t gi32_RecordCount;

}  // namespace gw::records
