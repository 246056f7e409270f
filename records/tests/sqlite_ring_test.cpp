// The SQLite ring on real database files: a full ring gives up its oldest
// row, a refused insert leaves every row, a busy database is tried again and
// then reported, and a failed attempt lets go of the database before the
// pause.
#include "records/sqlite_ring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/scratch_root.h"

namespace {

using namespace gw::records;

const char* StepName(RingStep step) {
    switch (step) {
        case RingStep::kCount:
            return "count";
        case RingStep::kDelete:
            return "delete";
        case RingStep::kInsert:
            return "insert";
    }
    return "?";
}

// Keeps what the write reported, one line per event; `between` runs between
// two attempts (where an owner pauses and makes a missing table).
class Recorder : public RingWriteReport {
  public:
    void AttemptFailed(RingStep step, const std::string& error) override {
        events.push_back(std::string("failed attempt: ") + StepName(step) + ": " + error);
    }
    void BeforeRetry(RingStep step, const std::string&) override {
        events.push_back(std::string("retry: ") + StepName(step));
        if (between)
            between();
    }
    void Failed(RingStep step, const std::string& error) override {
        events.push_back(std::string("failed: ") + StepName(step) + ": " + error);
    }
    void Deleted() override { events.push_back("deleted"); }

    std::vector<std::string> events;
    std::function<void()> between;
};

class SqliteRingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Open(file_, 1)) << db_.Error();
        Sql("CREATE TABLE ring (number INTEGER, payload TEXT)");
        ring_.table = "ring";
        ring_.number_column = "number";
        ring_.size = 3;
        ring_.tries = 2;
    }
    void TearDown() override { db_.Close(); }

    // Runs `sql` on a connection of its own; the rows as "a|b" lines.
    std::string Sql(const std::string& sql) {
        SqliteConnection other;
        EXPECT_TRUE(other.Open(file_, 1000)) << other.Error();
        std::string out;
        std::string error;
        EXPECT_TRUE(other.Exec(
            sql, &error,
            [](void* o, int argc, char** argv, char**) {
                auto* text = static_cast<std::string*>(o);
                if (!text->empty())
                    *text += "\n";
                for (int i = 0; i < argc; ++i)
                    *text += std::string(i ? "|" : "") + (argv[i] != nullptr ? argv[i] : "");
                return 0;
            },
            &out))
            << sql << ": " << error;
        return out;
    }
    std::string Rows(const std::string& table = "ring") {
        return Sql("SELECT number, payload FROM " + table + " ORDER BY rowid");
    }

    // Writes `payload` as the ring's next row; the number goes on only when
    // the row is stored, as the owners keep it.
    bool Write(const std::string& payload, Recorder* report = nullptr, int* code = nullptr) {
        RingRow row;
        row.number = NextRingNumber(last_, ring_.size);
        row.insert_sql = "INSERT INTO ring (number, payload) VALUES (?1, ?2)";
        row.bind = [&](SqliteStatement* insert) {
            return insert->BindInt(1, row.number) && insert->BindText(2, payload);
        };
        std::string error;
        const bool stored = gw::records::WriteRingRow(db_, ring_, row, report, &error, code);
        EXPECT_FALSE(db_.InTransaction()) << payload;
        if (stored)
            last_ = row.number;
        return stored;
    }

    gwtest::ScratchDir dir_;
    const std::string file_ = dir_.Path("ring.db");
    SqliteConnection db_;
    SqliteRing ring_;
    uint16_t last_ = 0;
};

TEST_F(SqliteRingTest, NumbersWrapAtTheRingSize) {
    struct Case {
        uint16_t last, size, next;
    };
    const Case cases[] = {
        {0, 3, 1}, {2, 3, 3},     {3, 3, 1}, {5, 3, 1},  // beyond a lowered size
        {7, 0, 8}, {65535, 0, 0},                        // no size: the 16-bit range
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextRingNumber(c.last, c.size), c.next) << c.last << " of " << c.size;
}

TEST_F(SqliteRingTest, AFullRingReplacesItsOldestRow) {
    for (const char* payload : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(Write(payload)) << payload;
    EXPECT_EQ(Rows(), "3|c\n1|d\n2|e");

    // The size lowered from 5 to 3 between runs: the ring goes on at 1 and
    // keeps the rows beyond its size unless it trims them.
    struct Case {
        bool trim;
        const char* rows;
    };
    for (const Case& c : {Case{false, "2|b\n3|c\n4|d\n5|e\n1|f"}, Case{true, "2|b\n3|c\n1|f"}}) {
        Sql("DELETE FROM ring");
        Sql("INSERT INTO ring VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')");
        last_ = 5;
        ring_.trim_beyond_size = c.trim;
        ASSERT_TRUE(Write("f"));
        EXPECT_EQ(Rows(), c.rows) << (c.trim ? "trimmed" : "kept");
    }
}

// The insert is refused after the DELETE ran, once with the statement
// aborted, once with the whole transaction rolled back by SQLite itself: in
// both the ring keeps every row, and the number is free for the next write.
TEST_F(SqliteRingTest, ARefusedInsertLeavesEveryRow) {
    for (const char* raise : {"ABORT", "ROLLBACK"}) {
        SCOPED_TRACE(raise);
        Sql("DELETE FROM ring");
        last_ = 0;
        for (const char* payload : {"a", "b", "c"})
            ASSERT_TRUE(Write(payload));
        Sql(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ring WHEN NEW.payload = 'x' "
                        "BEGIN SELECT RAISE(") +
            raise + ", 'refused'); END");
        Recorder report;
        EXPECT_FALSE(Write("x", &report));
        EXPECT_EQ(Rows(), "1|a\n2|b\n3|c");
        const std::vector<std::string> expected = {
            "deleted", "failed attempt: insert: refused", "retry: insert",
            "failed attempt: insert: refused", "failed: insert: refused"};
        EXPECT_EQ(report.events, expected);

        ASSERT_TRUE(Write("d"));
        EXPECT_EQ(Rows(), "2|b\n3|c\n1|d");
        Sql("DROP TRIGGER refuse");
    }
}

// The first attempt's insert is refused and the transaction rolled back:
// the next attempt deletes the replaced row again before it inserts, so
// the ring does not grow past its size.
TEST_F(SqliteRingTest, AnInsertRefusedOnceStillReplacesTheOldestRow) {
    for (const char* payload : {"a", "b", "c"})
        ASSERT_TRUE(Write(payload));
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON ring BEGIN SELECT RAISE(ROLLBACK, 'refused'); "
        "END");
    Recorder report;
    report.between = [&] { Sql("DROP TRIGGER refuse"); };
    EXPECT_TRUE(Write("d", &report));
    EXPECT_EQ(Rows(), "2|b\n3|c\n1|d");
}

// Another connection holds the write lock: each attempt finds the database
// busy; the write is reported failed after its tries, or goes in once the
// lock is given up between two attempts.
TEST_F(SqliteRingTest, ABusyDatabaseIsTriedAgainThenReported) {
    ASSERT_TRUE(Write("a"));
    SqliteConnection holder;
    ASSERT_TRUE(holder.Open(file_, 1));
    ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE", nullptr));

    ring_.tries = 3;
    Recorder busy;
    EXPECT_FALSE(Write("b", &busy));
    const std::vector<std::string> expected = {
        "failed attempt: count: database is locked", "retry: count",
        "failed attempt: count: database is locked", "retry: count",
        "failed attempt: count: database is locked", "failed: count: database is locked"};
    EXPECT_EQ(busy.events, expected);

    Recorder freed;
    freed.between = [&] { ASSERT_TRUE(holder.Exec("COMMIT", nullptr)); };
    EXPECT_TRUE(Write("b", &freed));
    EXPECT_EQ(freed.events.size(), 2u);
    EXPECT_EQ(Rows(), "1|a\n2|b");
}

// The table is gone; the owner's table-creation (here another connection,
// as the script is another program) needs the write lock between attempts,
// which the failed attempt has given up.
TEST_F(SqliteRingTest, AMissingTableCanBeMadeBetweenAttempts) {
    Sql("DROP TABLE ring");
    Recorder report;
    report.between = [&] { Sql("CREATE TABLE ring (number INTEGER, payload TEXT)"); };
    EXPECT_TRUE(Write("a", &report));
    ASSERT_FALSE(report.events.empty());
    EXPECT_EQ(report.events[0], "failed attempt: count: no such table: ring");
    EXPECT_EQ(Rows(), "1|a");
}

// What failed: the database file (full, busy) or the row (refused by the
// table, or no table to take it). An owner keeps a row of the first kind to
// store it once the file takes rows again; the ring is unchanged either way.
TEST_F(SqliteRingTest, AFullOrBusyDatabaseIsToldFromARefusedRow) {
    for (const char* payload : {"a", "b", "c"})
        ASSERT_TRUE(Write(payload));
    SqliteConnection holder;
    ASSERT_TRUE(holder.Open(file_, 1));
    struct Case {
        const char* what;
        std::function<void()> make, undo;
        int code;
        bool storage;
    };
    const Case cases[] = {
        {"full",
         [&] {
             // No page more than the file has: the long row needs new pages.
             ASSERT_TRUE(db_.Exec("PRAGMA max_page_count = " + Sql("PRAGMA page_count"), nullptr));
         },
         [&] { ASSERT_TRUE(db_.Exec("PRAGMA max_page_count = 1000000", nullptr)); }, SQLITE_FULL,
         true},
        {"busy", [&] { ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE", nullptr)); },
         [&] { ASSERT_TRUE(holder.Exec("COMMIT", nullptr)); }, SQLITE_BUSY, true},
        {"refused",
         [&] {
             Sql("CREATE TRIGGER refuse BEFORE INSERT ON ring BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
         },
         [&] { Sql("DROP TRIGGER refuse"); }, SQLITE_CONSTRAINT, false},
        {"no table", [&] { Sql("ALTER TABLE ring RENAME TO kept"); },
         [&] { Sql("ALTER TABLE kept RENAME TO ring"); }, SQLITE_ERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::string before = Rows(c.code == SQLITE_ERROR ? "kept" : "ring");
        int code = SQLITE_OK;
        EXPECT_FALSE(Write(std::string(10000, 'x'), nullptr, &code));
        EXPECT_EQ(code & 0xFF, c.code);
        EXPECT_EQ(RingFailureIsStorage(code), c.storage);
        EXPECT_EQ(Rows(c.code == SQLITE_ERROR ? "kept" : "ring"), before);
        c.undo();
    }
    int code = -1;
    EXPECT_TRUE(Write("d", nullptr, &code));
    EXPECT_EQ(code, SQLITE_OK);
    EXPECT_EQ(Rows(), "2|b\n3|c\n1|d");
}

// An owner that keeps a row whose file failed ends the write after the
// first failed attempt of that kind, with no pause; a refused row still has
// all its attempts.
TEST_F(SqliteRingTest, AStorageFailureCanEndTheWriteAtOnce) {
    ASSERT_TRUE(Write("a"));
    ring_.tries = 3;
    ring_.storage_failure_ends_write = true;
    SqliteConnection holder;
    ASSERT_TRUE(holder.Open(file_, 1));
    ASSERT_TRUE(holder.Exec("BEGIN IMMEDIATE", nullptr));
    Recorder busy;
    EXPECT_FALSE(Write("b", &busy));
    const std::vector<std::string> once = {"failed attempt: count: database is locked",
                                           "failed: count: database is locked"};
    EXPECT_EQ(busy.events, once);
    ASSERT_TRUE(holder.Exec("COMMIT", nullptr));

    Sql("CREATE TRIGGER refuse BEFORE INSERT ON ring BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Recorder refused;
    EXPECT_FALSE(Write("b", &refused));
    EXPECT_EQ(refused.events.size(), 6u);  // three attempts, two retries, the failure
    EXPECT_EQ(Rows(), "1|a");
}

}  // namespace
