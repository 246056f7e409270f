// The owned SQLite handles on a real database file: values go in bound and
// come back whole, failures carry SQLite's text, and leaving an owner's scope
// gives the file up to the next connection.
#include "records/sqlite_handles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/core/scratch_root.h"

using gw::records::SqliteConnection;
using gw::records::SqliteStatement;

namespace {

class SqliteHandles : public ::testing::Test {
  protected:
    gwtest::ScratchDir dir_;
    const std::string file_ = dir_.Path("records.db");
};

TEST_F(SqliteHandles, BoundValuesComeBackWhole) {
    SqliteConnection db;
    ASSERT_TRUE(db.Open(file_, 100)) << db.Error();
    std::string error;
    ASSERT_TRUE(db.Exec("CREATE TABLE t (txt, num, real, empty)", &error)) << error;

    // Texts that would break a statement written out as SQL text.
    const std::string text = std::string("it's a \"row\"; --") + '\0' + "tail";
    SqliteStatement insert;
    ASSERT_TRUE(insert.Prepare(db, "INSERT INTO t VALUES (?, ?, ?, ?)")) << db.Error();
    EXPECT_TRUE(insert.BindText(1, text));
    EXPECT_TRUE(insert.BindInt(2, 4000000000LL));
    EXPECT_TRUE(insert.BindDouble(3, 2.5));
    EXPECT_TRUE(insert.BindNull(4));
    ASSERT_EQ(insert.Step(), SQLITE_DONE) << db.Error();
    EXPECT_EQ(db.Changes(), 1);

    SqliteStatement select;
    ASSERT_TRUE(select.Prepare(db, "SELECT txt, num, real, typeof(empty), empty FROM t"));
    ASSERT_EQ(select.Step(), SQLITE_ROW);
    EXPECT_EQ(select.ColumnText(0), text);
    EXPECT_EQ(select.ColumnInt(1), 4000000000LL);
    EXPECT_EQ(select.ColumnText(2), "2.5");
    EXPECT_EQ(select.ColumnText(3), "null");
    EXPECT_EQ(select.ColumnText(4), "");
    EXPECT_EQ(select.Step(), SQLITE_DONE);

    // The row callback of a count query, into the given count or the global.
    int32_t count = -1;
    ASSERT_TRUE(
        db.Exec("SELECT COUNT(*) FROM t", &error, gw::records::CountRecordsCallback, &count))
        << error;
    EXPECT_EQ(count, 1);
    gw::records::gi32_RecordCount = -1;
    ASSERT_TRUE(db.Exec("SELECT COUNT(*) FROM t WHERE num < 0", &error,
                        gw::records::CountRecordsCallback, nullptr));
    EXPECT_EQ(gw::records::gi32_RecordCount, 0);
}

TEST_F(SqliteHandles, FailuresCarrySqlitesText) {
    SqliteConnection missing_dir;
    EXPECT_FALSE(missing_dir.Open(dir_.Path("no/such/dir/records.db"), 100));
    EXPECT_NE(missing_dir.Error().find("unable to open"), std::string::npos) << missing_dir.Error();

    SqliteConnection db;
    ASSERT_TRUE(db.Open(file_, 100)) << db.Error();
    SqliteStatement stmt;
    EXPECT_FALSE(stmt.Prepare(db, "SELECT * FROM no_table"));
    EXPECT_EQ(stmt.Handle(), nullptr);
    EXPECT_NE(db.Error().find("no such table: no_table"), std::string::npos) << db.Error();

    std::string error;
    EXPECT_FALSE(db.Exec("INSERT INTO no_table VALUES (1)", &error));
    EXPECT_NE(error.find("no such table: no_table"), std::string::npos) << error;
}

// The empty name is what RootPath() gives for a path it refused: SQLite would
// open a private temporary database for it, which takes rows and keeps none.
TEST_F(SqliteHandles, AnEmptyNameIsRefusedNotATemporaryDatabase) {
    SqliteConnection db;
    ASSERT_TRUE(db.Open(file_, 100)) << db.Error();
    EXPECT_FALSE(db.Open("", 100));
    EXPECT_EQ(db.Handle(), nullptr);
    EXPECT_EQ(db.Error(), gw::records::kRefusedFileName);
    std::string error;
    EXPECT_FALSE(db.Exec("CREATE TABLE t (n)", &error));
    // The next open of a real file works as before.
    ASSERT_TRUE(db.Open(file_, 100)) << db.Error();
    EXPECT_TRUE(db.Exec("CREATE TABLE t (n)", &error)) << error;
    EXPECT_EQ(db.Error(), "not an error");
}

TEST_F(SqliteHandles, LeavingTheScopeReleasesTheFile) {
    SqliteConnection other;
    ASSERT_TRUE(other.Open(file_, 0)) << other.Error();
    std::string error;
    ASSERT_TRUE(other.Exec("CREATE TABLE t (n); INSERT INTO t VALUES (1), (2)", &error)) << error;
    {
        SqliteConnection opened;
        ASSERT_TRUE(opened.Open(file_, 0)) << opened.Error();
        SqliteConnection owner = std::move(opened);  // the new owner closes it
        ASSERT_TRUE(owner.Exec("BEGIN IMMEDIATE", &error)) << error;
        EXPECT_TRUE(owner.InTransaction());
        SqliteStatement reading;
        ASSERT_TRUE(reading.Prepare(owner, "SELECT n FROM t"));
        ASSERT_EQ(reading.Step(), SQLITE_ROW);  // mid-read: the statement holds a lock

        EXPECT_FALSE(other.Exec("BEGIN EXCLUSIVE", &error));
        EXPECT_NE(error.find("locked"), std::string::npos) << error;
    }
    // Statement and connection are gone, the open transaction with them.
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE", &error)) << error;
    EXPECT_TRUE(other.Exec("ROLLBACK", &error)) << error;
}

}  // namespace

namespace {

TEST(SqlNames, OnlyPlainNamesPass) {
    for (const char* good : {"Ravelle_table", "_x", "RecordNumber", "a1"}) {
        EXPECT_TRUE(gw::records::IsPlainSqlName(good)) << good;
    }
    for (const char* bad : {"", "1a", "t; drop table t", "a b", "a\"b", "t--", "é"}) {
        EXPECT_FALSE(gw::records::IsPlainSqlName(bad)) << bad;
    }
}

}  // namespace
