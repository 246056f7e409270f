// Pellmar and the record collector together: the meter data records the
// poller publishes are stored as rows of the collector's RS485 ring.
#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;

class PellmarWithCollector : public PellmarRig {
  protected:
    // The RS485 ring's rows as the sqlite3 shell prints them.
    std::string Rows() {
        Process sqlite;
        if (!sqlite.Start("sqlite3",
                          {root.Path(board::kRS485Db), "SELECT * FROM EnergyMeter_RS485_table;"})) {
            return "";
        }
        sqlite.WaitForExit();
        return sqlite.Stdout();
    }

    Process corvane;
};

TEST_F(PellmarWithCollector, MeterRecordsAreStoredByTheCollector) {
    ASSERT_TRUE(RequireProgram("Corvane"));
    ASSERT_TRUE(RequireProgram("sqlite3"));
    WriteDevices(
        {{1, 1, 1, 0, {{40001, 4, 3}, {30001, 2, 4}}, ""}, {1, 2, 2, 0, {{40011, 3, 3}}, ""}});
    rtu.Slave(1).SetHolding(0, {0xA, 0xB, 0xC, 0xD});
    rtu.Slave(1).SetInput(0, {1, 2});
    rtu.Slave(2).SetSilent(true);
    ASSERT_TRUE(root.MakeDirs(board::kDiskDir));
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(WaitReady(corvane));
    StartPellmar(pellmar);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,41,1,>", 1));
    ASSERT_TRUE(cap.WaitForCount(kType0Topic, 2));
    // Both the read meter and the failed one become rows.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string rows = Rows();
        return rows.find("40001-4-A-B-C-D#30001-2-1-2") != std::string::npos &&
               rows.find("40011-3-ERR-ERR-ERR") != std::string::npos;
    })) << Rows()
        << corvane.Stdout().substr(corvane.Stdout().size() > 3000 ? corvane.Stdout().size() - 3000
                                                                  : 0);
    corvane.Stop();
}

}  // namespace
}  // namespace pellmar_it
