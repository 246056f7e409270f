// A table kept as a ring of a fixed number of rows, numbered 1 to the ring
// size: each new row takes the number after the newest one, and when the
// ring is full the row that already holds that number (the oldest) gives
// way. The collector's record rings and the command processor's command log
// are such tables.
//
// One write counts the rows, deletes the replaced row and inserts the new
// one in one transaction (BEGIN IMMEDIATE ... COMMIT): a failed or refused
// insert, a kill or a power cut between the statements never leaves the
// ring a row short. Each statement has its attempts; a failed attempt rolls
// the transaction back before the pause, so a busy database or the
// table-creation script (which needs the write lock) can go ahead, and the
// next attempt opens the transaction again and repeats the statements
// before it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/sqlite_handles.h"

namespace gw::records {

// The statements of one ring write, in the order they run.
enum class RingStep { kCount, kDelete, kInsert };

// The ring's table. The names stand in the statements as they are given
// here: the owner checks them (plain SQL names) and quotes them if it
// quotes its names elsewhere.
struct SqliteRing {
    std::string table;
    std::string number_column;  // the column of the ring number
    uint16_t size = 0;          // rows the ring holds
    // A full ring also gives up the rows numbered beyond its size (left
    // over after the size was lowered), so it shrinks to its size at once.
    // Not for a ring without a size.
    bool trim_beyond_size = false;
    int tries = 1;  // attempts of each statement; fewer than 1 counts as 1
    // A failure of the database file (RingFailureIsStorage) ends the write
    // after its attempt, without the pause and the further attempts: for an
    // owner that keeps the row and tries it again elsewhere.
    bool storage_failure_ends_write = false;
};

// The new row: its ring number, the INSERT (with parameter places) and what
// binds its values to the prepared statement (false when a value cannot be
// bound).
struct RingRow {
    uint16_t number = 0;
    std::string insert_sql;
    std::function<bool(SqliteStatement* insert)> bind;
};

// What a ring write tells its owner as it goes, so that each owner prints
// and logs its own lines and makes its own pause. Every member does nothing
// unless overridden.
class RingWriteReport {
  public:
    virtual ~RingWriteReport() = default;
    // Before the first attempt of a statement (`sql` is its text). The
    // DELETE runs, and is announced, only when the ring is full.
    virtual void Starting(RingStep /*step*/, const std::string& /*sql*/) {}
    virtual void Counted(int32_t /*rows*/) {}
    virtual void Deleted() {}
    // An attempt failed (the transaction is already rolled back).
    virtual void AttemptFailed(RingStep /*step*/, const std::string& /*error*/) {}
    // Between two attempts of a statement: the owner's retry line, the
    // table-creation script when the error says "no such table", the pause.
    virtual void BeforeRetry(RingStep /*step*/, const std::string& /*error*/) {}
    // The statement's last attempt failed: nothing of the write is stored.
    virtual void Failed(RingStep /*step*/, const std::string& /*error*/) {}
};

// The number after `last` in a ring of `size` rows: 1 after the ring size,
// and also after a number beyond it (the size was lowered between runs).
// A ring without a size numbers on through the 16-bit range.
uint16_t NextRingNumber(uint16_t last, uint16_t size);

// True when a table of `rows` rows has no room for one more in the ring (a
// table left over-full by a lowered size is full too). A ring without a size
// is always full: each row replaces the one of its number, if there is one.
bool RingIsFull(int32_t rows, uint16_t size);

std::string RingCountSql(const SqliteRing& ring);
// ?1 is the new row's number, ?2 the ring size.
std::string RingDeleteSql(const SqliteRing& ring);

// Stores `row` in the ring on `db` (an open connection outside any
// transaction). True once committed; false when a statement failed on its
// last attempt, and then the table is as it was (the error is in *error,
// which may be null).
bool WriteRingRow(const SqliteConnection& db, const SqliteRing& ring, const RingRow& row,
                  RingWriteReport* report, std::string* error);
// The same; on failure *failure_code (may be null) is SQLite's primary result
// code of the last failed attempt (SQLITE_FULL for a full disk, SQLITE_BUSY,
// SQLITE_IOERR, SQLITE_ERROR for a statement the table refuses, ...).
bool WriteRingRow(const SqliteConnection& db, const SqliteRing& ring, const RingRow& row,
                  RingWriteReport* report, std::string* error, int* failure_code);

// True for a failure of the database file rather than of the row: the disk is
// full or failing, the file is locked, read-only or cannot be opened, memory
// ran out. The same row can be stored once that passes.
bool RingFailureIsStorage(int failure_code);

}  // namespace gw::records
