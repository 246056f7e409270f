// The collector's configuration readers on small fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "collector/collector_config.h"
#include "collector/db_config.h"

namespace {

// Googletest builds a new fixture for each test, so every test has its own directory and its own
// structure, and no setting read in one test can reach the next.
class ConfigReaders : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("GATEWAY_ROOT");  // fixture paths are used as they are
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/gwcfgXXXXXX";
        // A fatal failure in SetUp makes googletest skip the test body.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        s_ = std::make_unique<CorvaneMainStructure>();
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader opens it. Writing the same name again replaces the text.
        std::ofstream(path) << text;
        return path;
    }
    std::string dir_;
    std::unique_ptr<CorvaneMainStructure> s_;
};

// Each count in the file is above its limit: 5 becomes 3, 12 becomes 10 and 3 becomes 1.
TEST_F(ConfigReaders, SourcesCountsAreClampedAndEnableMeansExactlyOne) {
    std::string p = Write(
        "ds.cfg",
        "NoOfSources = 5; NoOfEMeterRS485DataSources = 12;\n"
        "NoOfEMeterRS232DataSources = 3; NoOfSNMPDataSources = 1; NoOfDataBases = 6;\n"
        "AIODataSourceEnable = 1; DIODataSourceEnable = 2; TEMPERATUREDataSourceEnable = 1;\n"
        "TEMPERATUREDataSourcePerPublishInterval = 30;\n"
        "EMeterRS485Line4DataSourceEnable = 1; EMeterRS485Line10DataSourcePerPublishInterval = 9;\n"
        "EMeterRS232Line1DataSourceEnable = 1; SNMPLine1DataSourceEnable = 1;\n");
    // Most per-line keys and some intervals are absent, yet the result is 0: only certain keys are
    // required.
    ASSERT_EQ(ReadSourcesConfig(s_.get(), p.c_str()), 0);
    const auto& c = s_->CorvaneSourcesConfig;
    EXPECT_EQ(c.i32_No_Of_Sources, 3);
    EXPECT_EQ(c.i32_No_Of_RS485Sources, 10);
    EXPECT_EQ(c.i32_No_Of_RS232Sources, 1);
    EXPECT_EQ(c.i32_DataSourcesPublishInterval[TEMPERATURE], 30);
    // Lines count from 1 in the keys and from 0 in the array, so Line10 is index 9, the last of
    // the ten.
    EXPECT_EQ(c.i32_DataSourcesRS485PublishInterval[9], 9);
    EXPECT_TRUE(SourceEnabled(*s_, Source::kAIO));
    EXPECT_FALSE(SourceEnabled(*s_, Source::kDIO));   // 2 is not 1
    EXPECT_TRUE(SourceEnabled(*s_, Source::kRS485));  // line 4 alone counts
    EXPECT_TRUE(SourceEnabled(*s_, Source::kRS232));
}

// NoOfEMeterRS232DataSources is the key left out. The reader stops there without undoing what it
// has stored, so after -1 the structure is partly filled.
TEST_F(ConfigReaders, MissingRequiredKeyStopsTheReader) {
    std::string p = Write("ds.cfg",
                          "NoOfSources = 3; NoOfEMeterRS485DataSources = 1;\n"
                          "NoOfSNMPDataSources = 1; NoOfDataBases = 6; AIODataSourceEnable = 1;\n");
    EXPECT_EQ(ReadSourcesConfig(s_.get(), p.c_str()), -1);
    EXPECT_EQ(s_->CorvaneSourcesConfig.i32_No_Of_RS485Sources, 1);  // read before the gap
    EXPECT_EQ(s_->CorvaneSourcesConfig.i32_No_Of_SNMPSources, 0);   // not read after it
    // AIODataSourceEnable is 1 in the file, but the reader stopped before taking it.
    EXPECT_FALSE(SourceEnabled(*s_, Source::kAIO));

    std::string site = Write("fp.cfg", "DeviceIDEnable = 1; SiteID = \"S1\";\n");
    EXPECT_EQ(ReadSiteIDCfg(s_.get(), site.c_str()), -1);
    // SiteID stands in the file and still stays empty, because the reader gave up on a missing key
    // first.
    EXPECT_EQ(s_->CorvaneSiteConfig.i8_SiteID, "");

    // A file that does not exist gives the same -1 as a missing key.
    EXPECT_EQ(ReadGenericConfig(s_.get(), (dir_ + "/missing.cfg").c_str()), -1);
}

TEST_F(ConfigReaders, TopicsAndGenericSettings) {
    // Longer than a topic slot keeps: of the 120 characters 99 remain.
    std::string long_topic(120, 't');
    std::string p = Write("mq.cfg",
                          "NoOfSubscribeTopics = 25;\nSubscribeTopic1 = \"a/b\";\n"
                          "SubscribeTopic3 = \"" +
                              long_topic +
                              "\";\n"
                              "SubscribeTopic20 = \"z\";\n");
    EXPECT_EQ(ReadTopicsConfig(s_.get(), p.c_str()), -1);  // NoOfHTTPPublishTopics missing
    const auto& t = s_->CorvaneMqttTopics;
    // The count 25 is held at 20, the number of the last topic slot. The subscribe topics are
    // stored even though the call returns -1.
    EXPECT_EQ(t.ui16_NoOfSubscribeTopics, 20);
    EXPECT_EQ(t.i8_SubscribeTopics[0], "a/b");
    EXPECT_EQ(t.i8_SubscribeTopics[1], "");  // absent key: empty slot
    EXPECT_EQ(t.i8_SubscribeTopics[2].size(), 99u);
    EXPECT_EQ(t.i8_SubscribeTopics[19], "z");

    std::string g = Write("gen.cfg",
                          "MainWhileLoopSleepInterval = 70000;\n"
                          "CVDBReadTimeStampInSecSinceEpoch = 1;\n");
    EXPECT_EQ(ReadGenericConfig(s_.get(), g.c_str()), 0);
    // The value keeps its low 16 bits: 70000 - 65536 = 4464. The ring size further down is limited
    // instead of wrapped.
    EXPECT_EQ(s_->CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval, 4464);
    EXPECT_EQ(s_->CorvaneGenericConfig.ui16_CVDBReadTimeStampInSecSinceEpoch, 1);
    // This key is not in the file; it reads as 0 and does not make the reader fail.
    EXPECT_EQ(s_->CorvaneGenericConfig.ui16_CustomerDataBaseReadWriteUpdateEnable, 0);
}

TEST_F(ConfigReaders, ColumnFilesTakeOnlyPlainNames) {
    // The source is enabled by hand because this test reads no sources file, and the column reader
    // skips sources that are not enabled.
    s_->CorvaneSourcesConfig.i32_No_Of_Sources = 1;
    s_->CorvaneSourcesConfig.i32_DataSourcesEnableFlags[AIO] = 1;
    std::string cols = Write("cols.cfg",
                             "# comment\nDatabaseName = /velm/x.db\ntablename = AIO_table\n"
                             "StartMark = TEXT\ndatabasename = TEXT\nbad;name = TEXT\n"
                             "RecordNumber = INTEGER # trailing comment\n");
    ReadCorvaneDBColumnsConfig(s_.get(), cols.c_str(), "", "", "", "", "");
    const auto& db = s_->CorvaneDBConfig.src[Source::kAIO];
    EXPECT_EQ(db.i8_DatabaseName, "/velm/x.db");
    EXPECT_EQ(db.i8_TableName, "AIO_table");  // TableName in any case
    // The names keep the order of the file. DatabaseName is matched with its exact case, so the
    // lower-case databasename counts as a column, while bad;name is dropped for its semicolon.
    EXPECT_EQ(db.i8_ColumnNames,
              (std::vector<std::string>{"StartMark", "databasename", "RecordNumber"}));
    // Counts the names kept, not the lines: four column lines give 3.
    EXPECT_EQ(db.ui16_ColumnCount, 3);
    // A disabled source's file is not read.
    EXPECT_TRUE(s_->CorvaneDBConfig.src[Source::kDIO].i8_ColumnNames.empty());
}

TEST_F(ConfigReaders, ControlFilesRingParametersAndColumnNames) {
    s_->CorvaneSourcesConfig.i32_No_Of_Sources = 2;
    s_->CorvaneSourcesConfig.i32_DataSourcesEnableFlags[AIO] = 1;
    s_->CorvaneSourcesConfig.i32_DataSourcesEnableFlags[DIO] = 1;
    std::string aio = Write("aio.cfg",
                            "AIRecordNumber = \"RecordNumber\"; AIMaxRowsCount = 70000;\n"
                            "AIMaxDatabaseAccessRetry = 3; AIDatabaseAccessWaitInterval = 2;\n"
                            "TableName = \"AIO_table\"; AIStartMarkColumn = \"StartMark\";\n"
                            "AIValuesColumn = \"x); DROP TABLE t; --\"; AIRecordNumberIndex = 4;\n"
                            "AITxStatus = 0; AIMaxReadTry = 2; DIMaxRowsCount = 9;\n");
    // The valid first line is there on purpose: the error on the second line must discard the 10
    // as well.
    std::string dio =
        Write("dio.cfg", "DIMaxRowsCount = 10;\nDIRecordNumber = = \"N\";\n");  // syntax error
    // Both calls read the same files: this one fills CorvaneDBConfig, the next one
    // CorvaneDBParams.
    ReadCorvaneDBCtrlConfig(s_.get(), aio.c_str(), dio.c_str(), "", "", "", "");
    ReadCorvaneDBCtrlUpdateConfig(s_.get(), aio.c_str(), dio.c_str(), "", "", "", "");
    const auto& a = s_->CorvaneDBConfig.src[Source::kAIO];
    EXPECT_EQ(a.i8_RecordNumberColumn, "RecordNumber");
    // 70000 is cut to the limit; its low 16 bits would have given 4464.
    EXPECT_EQ(a.ui16_MAXRecords, 32767);  // the largest ring, never the low 16 bits
    EXPECT_EQ(a.ui16_MaxDatabaseAccessRetry, 3);
    EXPECT_EQ(a.i32_DatabaseAccessWaitInterval, 2);
    const auto& ap = s_->CorvaneDBParams.src[Source::kAIO];
    EXPECT_EQ(ap.i8_TableName, "AIO_table");
    // Columns are looked up by their control-file key, and the result is the configured name.
    EXPECT_EQ(ap.Column("AIStartMarkColumn"), "StartMark");
    EXPECT_EQ(ap.Column("AIValuesColumn"), "");  // not a plain name: refused
    EXPECT_EQ(ap.i16_RIDClmnIndex, 4);
    EXPECT_EQ(ap.i16_MaxReadTry, 2);
    // The DIO file does not parse: its keys count as missing, and the DIO key
    // in the AIO file is not taken.
    EXPECT_EQ(s_->CorvaneDBConfig.src[Source::kDIO].ui16_MAXRecords, 0);
    // Neither the 10 before the syntax error nor the 9 in the AIO file has been taken, so the ring
    // size stays 0 and the check below has something to find.
    EXPECT_EQ(s_->CorvaneDBConfig.src[Source::kDIO].i8_RecordNumberColumn, "");

    // A ring of size 0 is a configuration error: that source stores nothing.
    EXPECT_GE(CheckCorvaneConfig(s_.get()), 1);
    // Disabling is per source: AIO keeps its ring although the check reports a problem with DIO.
    EXPECT_FALSE(s_->b_RingDisabled[Source::kAIO]);
    EXPECT_TRUE(s_->b_RingDisabled[Source::kDIO]);
}

}  // namespace
