// Pellmar and the record collector together: the meter data records the
// poller publishes are stored as rows of the collector's RS485 ring.
#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

class PellmarWithCollector : public PellmarRig {
  protected:
    // The RS485 ring's rows as the sqlite3 shell prints them.
    std::string Rows() {
        Process sqlite;
        if (!sqlite.Start("sqlite3",
                          {root.Path("/velm/disk/AppData/K718/Corvane/Db/EMeterRS485CorvaneDb.db"),
                           "SELECT * FROM EnergyMeter_RS485_table;"})) {
            return "";
        }
        sqlite.WaitForExit(10s);
        return sqlite.Stdout();
    }

    Process corvane;
};

TEST_F(PellmarWithCollector, MeterRecordsAreStoredByTheCollector) {
    if (FindProgram("Corvane").empty() || FindProgram("sqlite3").empty())
        GTEST_SKIP() << "Corvane or sqlite3 missing";
    WriteDevices(
        {{1, 1, 1, 0, {{40001, 4, 3}, {30001, 2, 4}}, ""}, {1, 2, 2, 0, {{40011, 3, 3}}, ""}});
    rtu.Slave(1).SetHolding(0, {0xA, 0xB, 0xC, 0xD});
    rtu.Slave(1).SetInput(0, {1, 2});
    rtu.Slave(2).SetSilent(true);
    ASSERT_TRUE(root.MakeDirs("/velm/disk/AppData/K718"));
    ASSERT_TRUE(corvane.Start("Corvane"));
    StartPellmar(pellmar);
    // Requests are repeated until the collector, which subscribes on its own
    // time and creates its database with the first record, has stored a row.
    bool stored = false;
    for (int request = 31; request < 41 && !stored; ++request) {
        ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12," + std::to_string(request) + ",1,>", 1));
        ASSERT_TRUE(cap.WaitForCount(kType0Topic, 2 * static_cast<size_t>(request - 30), 20s));
        stored = WaitUntil([&] { return !Rows().empty(); }, 3s);
    }
    ASSERT_TRUE(stored);
    ASSERT_TRUE(cap.Publish(kMultiReqTopic, "<,12,41,1,>", 1));
    // Both the read meter and the failed one become rows.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string rows = Rows();
            return rows.find("40001-4-A-B-C-D#30001-2-1-2") != std::string::npos &&
                   rows.find("40011-3-ERR-ERR-ERR") != std::string::npos;
        },
        30s))
        << Rows()
        << corvane.Stdout().substr(corvane.Stdout().size() > 3000 ? corvane.Stdout().size() - 3000
                                                                  : 0);
    corvane.Stop();
}

}  // namespace
}  // namespace pellmar_it
