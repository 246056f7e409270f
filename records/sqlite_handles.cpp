/*
 * Holds each SQLite handle in one owner, so closing, moving and destruction release it exactly
 * once. A caller opens a connection, prepares a statement on it, binds, steps and then reads
 * columns. Failures come back as false or a result code, and the text stays on the connection, so
 * it has to be read before another call there replaces it. SQL without parameters can go through
 * Exec() instead, whose rows reach a callback such as the row counter near the end.
 */
#include "records/sqlite_handles.h"

#include <cstdio>
#include <utility>

#include "common/number_parse.h"

namespace gw::records {

int32_t gi32_RecordCount = 0;

// The source is left with a null handle, so its destructor closes nothing and the file is closed
// once, by the new owner.
SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), refused_(std::exchange(other.refused_, false)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    // Without this test a self-move would close the handle and then carry on as an unopened
    // connection.
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        refused_ = std::exchange(other.refused_, false);
    }
    return *this;
}

bool SqliteConnection::Open(const std::string& file, int busy_timeout_ms) {
    // sqlite3_open_v2 overwrites db_, so a handle from an earlier Open() must be closed first or
    // it would leak.
    Close();
    refused_ = false;
    // SQLite takes an empty name for a private temporary database, which
    // would look like a ring or a log that works and keep nothing: the empty
    // name is what RootPath() gives for a path it refused (and has named).
    if (file.empty()) {
        refused_ = true;
        return false;
    }
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    return true;
}

void SqliteConnection::Close() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

std::string SqliteConnection::Error() const {
    if (refused_)
        return kRefusedFileName;
    // After a failed open SQLite still hands out a handle to ask for the reason, except when it
    // could not allocate one.
    if (db_ == nullptr)
        return "out of memory";
    const char* e = sqlite3_errmsg(db_);
    return e ? e : "";
}

bool SqliteConnection::Exec(const std::string& sql, std::string* error, SqliteRowCallback row,
                            void* context) const {
    if (db_ == nullptr) {  // never opened, or refused
        if (error != nullptr)
            *error = Error();
        return false;
    }
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), row, context, &err);
    if (rc != SQLITE_OK && error != nullptr)
        *error = err != nullptr ? err : Error();
    // sqlite3_exec allocates the message and leaves it to the caller to free; freeing null does
    // nothing, so success needs no branch.
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

bool SqliteStatement::Prepare(const SqliteConnection& db, const std::string& sql) {
    Finalize();
    // The length -1 makes SQLite read up to the terminating NUL. On failure it sets stmt_ to null,
    // so nothing is left to finalize.
    return sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
}

void SqliteStatement::Finalize() {
    if (stmt_ != nullptr) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

bool SqliteStatement::BindText(int index, const std::string& text) {
    return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::BindInt(int index, int64_t value) {
    return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindDouble(int index, double value) {
    return sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindNull(int index) {
    return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
}

int SqliteStatement::Step() {
    return sqlite3_step(stmt_);
}

int64_t SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::ColumnText(int column) const {
    // The text is fetched before its length: this call may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int CountRecordsCallback(void* data, int argc, char** argv, char** /*column_names*/) {
    int32_t* count = data != nullptr ? static_cast<int32_t*>(data) : &gi32_RecordCount;
    *count = 0;
    for (int i = 0; i < argc; ++i) {
        *count = argv[i] != nullptr ? gw::StrToLong32(argv[i], nullptr, 10) : 0;
        printf("total records = %d\n", *count);
    }
    // Any other value would make sqlite3_exec stop and fail with SQLITE_ABORT.
    return 0;
}

bool IsPlainSqlName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // A digit passes only after the first character: "t1" is accepted, "1t" fails at i = 0.
        // The ranges are ASCII, so the locale has no say.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

}  // namespace gw::records
