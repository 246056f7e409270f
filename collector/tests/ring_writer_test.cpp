// The AIO ring writer against a real SQLite file: which records are told as
// already stored and which are stored again.
#include "collector/ring_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "collector/corvane_types.h"

namespace {

const char* kColumns[] = {"StartMark",       "SiteID",        "DeviceID",       "RecordType",
                          "RequestId",       "SoftwareVer",   "ResponseCode",   "RecordNumber",
                          "RecordStartMark", "SourceName",    "AIRecordType",   "AIRequestId",
                          "ReadStatus",      "AIValues",      "AIReadTime",     "TxStatus",
                          "TxStatusTime",    "RecordEndMark", "RecordReadTime", "EndMark"};

std::string AioRecord(int id, const std::string& values, const std::string& read_time) {
    return "\"<\",\"K718\",0," + std::to_string(id) + ",55,\"" + values + "\",\"" + read_time +
           "\",0,\"0000-00-00 00:00:00\",\">\"";
}

class AioRing : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("GATEWAY_ROOT");  // the database path is used as it is
        char tmpl[] = "/tmp/gwringXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        db_path_ = dir_ + "/AIO.db";
        s_ = std::make_unique<CorvaneMainStructure>();
        CorvaneSrcDBConfig& c = s_->CorvaneDBConfig.src[Source::kAIO];
        c.i8_DatabaseName = db_path_;
        c.i8_TableName = "AIO_table";
        c.i8_RecordNumberColumn = "RecordNumber";
        c.ui16_MAXRecords = 100;
        c.ui16_MaxDatabaseAccessRetry = 1;
        std::string create = "CREATE TABLE AIO_table (";
        for (const char* name : kColumns) {
            c.i8_ColumnNames.push_back(name);
            create += std::string(c.i8_ColumnNames.size() > 1 ? "," : "") + name;
        }
        c.ui16_ColumnCount = static_cast<uint16_t>(c.i8_ColumnNames.size());
        create += ")";
        ASSERT_EQ(Exec(create), "");
        s_->b_RecordNumberRead[Source::kAIO] = true;
        s_->CorvaneSiteConfig.i8_SiteID = "SITE0001";
        s_->CorvaneSiteConfig.i8_DeviceID = "GW0001";
        s_->CorvaneSiteConfig.i8_OverallRecordstartmark = "<";
        s_->CorvaneSiteConfig.i8_OverallRecordendmark = ">";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Runs `sql`; the text of the first column of the last row, or the error.
    std::string Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        std::string out;
        sqlite3_open(db_path_.c_str(), &db);
        char* err = nullptr;
        sqlite3_exec(
            db, sql.c_str(),
            [](void* o, int, char** v, char**) {
                *static_cast<std::string*>(o) = v[0] != nullptr ? v[0] : "";
                return 0;
            },
            &out, &err);
        if (err != nullptr)
            out = err;
        sqlite3_free(err);
        sqlite3_close(db);
        return out;
    }

    int Write(const std::string& record) {
        const std::string read_time = "2024-05-01 10:00:00";
        return WriteCorvaneRecord(s_.get(), Source::kAIO, CorvaneWriteArgs({record, read_time}));
    }

    std::string dir_;
    std::string db_path_;
    std::unique_ptr<CorvaneMainStructure> s_;
};

// A record is told as already stored only when one of the newest rows holds
// it in every column it fills: a record that shares its request id and read
// time with a newest row but differs elsewhere is a new record.
TEST_F(AioRing, OnlyARecordEqualToANewestRowInEveryColumnIsNotStoredAgain) {
    const std::string time = "2024-05-01 10:00:00";
    ASSERT_EQ(Write(AioRecord(7, "1.23_4.56", time)), 0);
    struct Case {
        const char* what;
        std::string record;
        int result;
    };
    const Case cases[] = {
        {"the same record", AioRecord(7, "1.23_4.56", time), kRecordAlreadyStored},
        {"other values", AioRecord(7, "9.99_4.56", time), 0},
        {"another read time", AioRecord(7, "1.23_4.56", "2024-05-01 10:00:01"), 0},
        {"another request id", AioRecord(8, "1.23_4.56", time), 0},
        {"the first once more", AioRecord(7, "1.23_4.56", time), kRecordAlreadyStored},
        {"the second once more", AioRecord(7, "9.99_4.56", time), kRecordAlreadyStored},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.record), c.result) << c.what;
    EXPECT_EQ(Exec("SELECT count(*) FROM AIO_table"), "4");
    EXPECT_EQ(Exec("SELECT count(*) FROM AIO_table WHERE AIRequestId = 7 AND AIValues = "
                   "'1.23_4.56' AND AIReadTime = '" +
                   time + "'"),
              "1");
}

// The check reaches the newest kRedeliveryWindow rows, and no further.
TEST_F(AioRing, TheCheckReachesTheNewestRowsOfTheWindow) {
    for (int id = 1; id <= kRedeliveryWindow + 1; ++id)
        ASSERT_EQ(Write(AioRecord(id, "1.23_4.56", "2024-05-01 10:00:00")), 0) << id;
    // Record 2 is the oldest of the newest window, record 1 is outside it.
    EXPECT_EQ(Write(AioRecord(2, "1.23_4.56", "2024-05-01 10:00:00")), kRecordAlreadyStored);
    EXPECT_EQ(Write(AioRecord(1, "1.23_4.56", "2024-05-01 10:00:00")), 0);
    EXPECT_EQ(Exec("SELECT count(*) FROM AIO_table WHERE AIRequestId = 1"), "2");
    EXPECT_EQ(Exec("SELECT count(*) FROM AIO_table WHERE AIRequestId = 2"), "1");
}

}  // namespace
