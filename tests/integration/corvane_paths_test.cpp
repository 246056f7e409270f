// The collector with a database path that the root tree refuses (relative, or
// with a ".." component): the path is named as refused and no database is
// taken in its place, neither the file outside the tree nor SQLite's private
// temporary one that an empty name would open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/integration/corvane_rig.h"
#include "tests/support/gwtest.h"

using namespace gwtest;

namespace {

const std::string kAioCtrl = std::string(board::kCorvaneConfigDir) + "AIOPerDatabaseCtrlConfig.cfg";
const std::string kAioColumns =
    std::string(board::kCorvaneConfigDir) + "AIOPerDatabaseColumnsConfig.cfg";

std::string AioRecord(int request_id) {
    return "\"<\",\"K718\",0," + std::to_string(request_id) +
           ",55,\"1.0_2.0\",\"2024-05-01 10:00:00\",0,\"0000-00-00 00:00:00\",\">\"";
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// The ring's name in both files that give it (the control file the send pass
// reads, the column file the writer reads): the record is not stored anywhere
// and both passes say why, naming the path.
TEST_F(CorvaneRig, RefusedDatabasePathIsNamedAndNeverOpened) {
    ASSERT_EQ(root.SetConfigValue(board::kDataSourcesCfg, "AIODataSourcePerPublishInterval", "1"),
              1);
    const struct {
        const char* name;
        std::string outside;  // where the name leads without the refusal
    } cases[] = {
        {"../escape/T.db", "../escape/T.db"},  // from the directory the collector runs in
        {"velm/disk/AppData/K718/Corvane/Db/T.db", ""},
        {"/velm/../../escape/T.db", root.Dir() + "/../escape/T.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        ASSERT_EQ(root.SetConfigValue(kAioCtrl, "DatabaseName", "\"" + name + "\""), 1);
        ASSERT_EQ(root.SetConfigValue(kAioColumns, "DatabaseName", name), 1);
        Process p;
        ASSERT_TRUE(p.Start("Corvane"));
        ASSERT_TRUE(WaitReady(p));
        ASSERT_TRUE(cap.Publish(topic::kAIOData, AioRecord(1), 1));
        EXPECT_TRUE(p.WaitForOutputLine("Refused path '" + name + "'"));
        // The writer's open and the send pass's open each fail.
        EXPECT_TRUE(p.WaitForOutputLine("Can't Connect to database '" + name + "'", kMustCome, 2));
        EXPECT_TRUE(p.WaitForOutputLine("Failure: Fail to write AIO Database"));
        EXPECT_EQ(p.CountOutput("Connection to database '" + name + "' is successfull"), 0);
        EXPECT_EQ(p.CountOutput("no such table"), 0);
        EXPECT_EQ(p.CountOutput("AIO DataBase written Successfully"), 0);
        EXPECT_TRUE(p.Running());
        p.Stop();
        if (!c.outside.empty()) {
            EXPECT_FALSE(Exists(c.outside)) << c.outside;
        }
    }
}
