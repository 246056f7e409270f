/*
 * Stores one row in a fixed-size ring table by running count, delete and insert as steps of a
 * single transaction. WriteRingRow() builds a RingWrite for each call; its Run() orders the steps,
 * Step() repeats a failing one, and Attempt() does the work and reopens the transaction after a
 * rollback. The row count is shared between the steps and taken again in each new transaction, so
 * a retry decides on fresh numbers. Only the insert step commits.
 */
#include "records/sqlite_ring.h"

namespace gw::records {

// With size 100, 99 gives 100, while 100 and 250 both give 1. With size 0 the cast wraps 65535 to
// 0.
uint16_t NextRingNumber(uint16_t last, uint16_t size) {
    return size > 0 && last >= size ? 1 : static_cast<uint16_t>(last + 1);
}

// With size 100, 99 rows leave room, but 100 or 130 do not. With size 0 the test holds even for an
// empty table.
bool RingIsFull(int32_t rows, uint16_t size) {
    return rows >= static_cast<int32_t>(size);
}

std::string RingCountSql(const SqliteRing& ring) {
    return "SELECT COUNT(*) FROM " + ring.table;
}

std::string RingDeleteSql(const SqliteRing& ring) {
    std::string sql = "DELETE FROM " + ring.table + " WHERE " + ring.number_column + " = ?1";
    // With size 100 and new number 7 this removes row 7 and the rows from 101 up. For size 0 the
    // extra condition would match every positive number and empty the table, so it is left out.
    if (ring.trim_beyond_size && ring.size > 0)
        sql += " OR " + ring.number_column + " > ?2";
    return sql + ";";
}

namespace {

// One write, statement by statement. Every attempt runs inside the one
// transaction; an attempt that finds none open (the first, or a retry after
// a rollback) opens it and repeats the statements before its own.
class RingWrite {
  public:
    RingWrite(const SqliteConnection& db, const SqliteRing& ring, const RingRow& row,
              RingWriteReport* report)
        : db_(db), ring_(ring), row_(row), report_(report != nullptr ? report : &silent_) {}

    int FailureCode() const { return failure_code_; }

    bool Run(std::string* error) {
        if (!Step(RingStep::kCount, RingCountSql(ring_), error))
            return false;
        report_->Counted(rows_);
        if (RingIsFull(rows_, ring_.size)) {
            if (!Step(RingStep::kDelete, RingDeleteSql(ring_), error))
                return false;
            // The delete step can succeed without deleting, when a retry counts again and finds
            // room.
            if (deleted_)
                report_->Deleted();
        }
        return Step(RingStep::kInsert, row_.insert_sql, error);
    }

  private:
    bool Step(RingStep step, const std::string& sql, std::string* error) {
        report_->Starting(step, sql);
        const int tries = ring_.tries < 1 ? 1 : ring_.tries;
        // With tries = 3, n runs from 1 to 3 and BeforeRetry() is called at most twice.
        for (int n = 1;; ++n) {
            std::string failure;
            if (Attempt(step, &failure))
                return true;
            // Taken before the rollback, which sets the connection's code anew.
            failure_code_ = db_.Handle() != nullptr ? sqlite3_errcode(db_.Handle()) : SQLITE_NOMEM;
            Rollback();
            report_->AttemptFailed(step, failure);
            if (n >= tries ||
                (ring_.storage_failure_ends_write && RingFailureIsStorage(failure_code_))) {
                report_->Failed(step, failure);
                if (error != nullptr)
                    *error = failure;
                return false;
            }
            report_->BeforeRetry(step, failure);
        }
    }

    bool Attempt(RingStep step, std::string* error) {
        if (!db_.InTransaction()) {
            // IMMEDIATE takes the write lock at once, so no other connection can change the table
            // between the count and the insert.
            if (!db_.Exec("BEGIN IMMEDIATE", error))
                return false;
            if (step != RingStep::kCount && !Count(error))
                return false;
            // A rollback also undid the delete, so an insert retry must repeat it, or a full ring
            // would grow by a row. A delete retry needs only the count here, since the switch
            // below does the deleting.
            if (step == RingStep::kInsert && RingIsFull(rows_, ring_.size) && !Delete(error))
                return false;
        }
        switch (step) {
            case RingStep::kCount:
                return Count(error);
            case RingStep::kDelete:
                return !RingIsFull(rows_, ring_.size) || Delete(error);
            case RingStep::kInsert:
                // COMMIT belongs to the attempt: if it fails, the row is not stored and the whole
                // transaction is rolled back and repeated.
                return Insert(error) && db_.Exec("COMMIT", error);
        }
        return false;
    }

    bool Count(std::string* error) {
        rows_ = 0;
        return db_.Exec(RingCountSql(ring_), error, CountRecordsCallback, &rows_);
    }

    bool Delete(std::string* error) {
        SqliteStatement stmt;
        // A DELETE that matches no row also ends in SQLITE_DONE, so a gap at this number is no
        // failure.
        const bool done = stmt.Prepare(db_, RingDeleteSql(ring_)) && stmt.BindInt(1, row_.number) &&
                          BindSize(&stmt) && stmt.Step() == SQLITE_DONE;
        if (!done)
            *error = db_.Error();
        deleted_ = deleted_ || done;
        return done;
    }

    // ?2 is there only when the statement trims beyond the size.
    bool BindSize(SqliteStatement* stmt) const {
        // Binding ?2 to a statement that has only ?1 would fail with SQLITE_RANGE and spoil the
        // delete.
        return sqlite3_bind_parameter_count(stmt->Handle()) < 2 || stmt->BindInt(2, ring_.size);
    }

    bool Insert(std::string* error) {
        SqliteStatement stmt;
        if (!stmt.Prepare(db_, row_.insert_sql)) {
            *error = db_.Error();
            return false;
        }
        // An empty bind is allowed; parameters left unbound are stored as NULL.
        if (row_.bind && !row_.bind(&stmt)) {
            *error = "a value of the row could not be bound: " + db_.Error();
            return false;
        }
        const int rc = stmt.Step();
        // SQLITE_ROW counts as success because an INSERT with a RETURNING clause yields rows after
        // its changes are made.
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            *error = db_.Error();
            return false;
        }
        return true;
    }

    // SQLite may have ended the transaction itself, for example on a full disk, and ROLLBACK would
    // then be an error. Its own error text is dropped so the first failure is the one reported.
    void Rollback() {
        std::string ignored;
        if (db_.InTransaction())
            db_.Exec("ROLLBACK", &ignored);
    }

    const SqliteConnection& db_;
    const SqliteRing& ring_;
    const RingRow& row_;
    RingWriteReport silent_;
    RingWriteReport* report_;
    int32_t rows_ = 0;
    bool deleted_ = false;
    int failure_code_ = SQLITE_OK;
};

}  // namespace

bool WriteRingRow(const SqliteConnection& db, const SqliteRing& ring, const RingRow& row,
                  RingWriteReport* report, std::string* error) {
    return WriteRingRow(db, ring, row, report, error, nullptr);
}

bool WriteRingRow(const SqliteConnection& db, const SqliteRing& ring, const RingRow& row,
                  RingWriteReport* report, std::string* error, int* failure_code) {
    RingWrite write(db, ring, row, report);
    const bool stored = write.Run(error);
    if (failure_code != nullptr)
        *failure_code = stored ? SQLITE_OK : write.FailureCode();
    return stored;
}

bool RingFailureIsStorage(int failure_code) {
    // The low byte is the primary code, so extended codes match too: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xFF is 10, SQLITE_IOERR.
    switch (failure_code & 0xFF) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL:
            return true;
        // Failures such as a constraint or a missing table land here, so they keep their further
        // attempts even when storage_failure_ends_write is set.
        default:
            return false;
    }
}

}  // namespace gw::records
