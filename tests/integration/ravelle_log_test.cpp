// Ravelle's command log: one row per handled message, a ring of MaxRowsCount
// rows whose numbering goes on after a restart, and a table that comes back
// after it was dropped.
#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;

class RavelleLog : public RavelleRig {
  protected:
    void SetUp() override {
        RavelleRig::SetUp();
        if (HasFatalFailure())
            return;
        Set(kDbCtrlCfg, "MaxRowsCount", "3");
        Set(kDbCtrlCfg, "DatabaseAccessWaitInterval", "1");
        Set(kTopicsCfg, "NoOfSubscribeTopics", "3");
        Set(kTopicsCfg, "SubscribeTopic3", std::string("\"") + kOtherTopic + "\"");
        StartRavelle(ravelle, broker);
    }
    // A READIO command, answered; its row follows the answer.
    void Read(int id) {
        ASSERT_TRUE(Command("<," + std::to_string(id) + ",READIO-1-1,>"));
        ASSERT_TRUE(IsResponse(Response(), id, "READIO=SUCCESS"));
    }
    bool RowsAre(const std::string& rows) {
        return WaitUntil([&] { return Rows() == rows; });
    }
};

TEST_F(RavelleLog, RingWrapsContinuesAfterRestartAndComesBackAfterADrop) {
    // Other topic: status 0; unknown word: status 2; a quote kept as it is.
    ASSERT_TRUE(cap.Publish(kOtherTopic, "it's \"odd\"", 1));
    ASSERT_TRUE(Command("<,2,NOSUCHWORD,>"));
    Read(3);
    ASSERT_TRUE(RowsAre("1|it's \"odd\"|0\n2|<,2,NOSUCHWORD,>|2\n3|<,3,READIO-1-1,>|0")) << Rows();
    Read(4);
    Read(5);
    ASSERT_TRUE(RowsAre("1|<,4,READIO-1-1,>|0\n2|<,5,READIO-1-1,>|0\n3|<,3,READIO-1-1,>|0"))
        << Rows();

    // After a restart the newest row (number 2) says where the ring goes on.
    ravelle.Stop();
    Process restarted;
    StartRavelle(restarted, broker);
    EXPECT_TRUE(restarted.WaitForOutputLine("Before Handler RavelleDBData.ui16_RecordNumber : 2"));
    Read(6);
    ASSERT_TRUE(RowsAre("1|<,4,READIO-1-1,>|0\n2|<,5,READIO-1-1,>|0\n3|<,6,READIO-1-1,>|0"))
        << Rows();

    // A dropped table is made again and the row goes in.
    EXPECT_EQ(Sql("drop table Ravelle_table"), "");
    Read(7);
    ASSERT_TRUE(RowsAre("1|<,7,READIO-1-1,>|0")) << Rows();

    // A long payload keeps its first 199 characters.
    const std::string long_command = "<,8,READIO-1-1," + std::string(290, 'x') + ",>";
    ASSERT_TRUE(Command(long_command));
    ASSERT_TRUE(IsResponse(Response(), 8, "READIO=SUCCESS"));
    EXPECT_TRUE(WaitUntil([&] {
        return Sql("select Record from Ravelle_table where RecordNumber = 2") ==
               long_command.substr(0, 199);
    })) << Rows();
    restarted.Stop();
}

// The row that gives way and the new row are one write: with the ring at
// its limit, an insert the table refuses leaves the row that was to give way
// in place, and the next write replaces it and leaves the ring full.
TEST_F(RavelleLog, AFullRingNeverLosesARowToAFailedInsert) {
    Read(1);
    Read(2);
    Read(3);
    ASSERT_TRUE(RowsAre("1|<,1,READIO-1-1,>|0\n2|<,2,READIO-1-1,>|0\n3|<,3,READIO-1-1,>|0"))
        << Rows();
    EXPECT_EQ(Sql("create trigger refuse before insert on Ravelle_table when new.Record like "
                  "'%refused%' begin select raise(abort, 'row refused'); end"),
              "");
    const int failures = ravelle.CountOutput("Failure: Fail to write Database");
    ASSERT_TRUE(Command("<,4,READIO-1-1,refused,>"));
    ASSERT_TRUE(IsResponse(Response(), 4, "READIO=SUCCESS"));
    ASSERT_TRUE(
        ravelle.WaitForOutputLine("Failure: Fail to write Database", kMustCome, failures + 1));
    EXPECT_EQ(Rows(), "1|<,1,READIO-1-1,>|0\n2|<,2,READIO-1-1,>|0\n3|<,3,READIO-1-1,>|0");

    // The number the failed write took is taken again by the next.
    Read(5);
    ASSERT_TRUE(RowsAre("1|<,5,READIO-1-1,>|0\n2|<,2,READIO-1-1,>|0\n3|<,3,READIO-1-1,>|0"))
        << Rows();
    EXPECT_EQ(Sql("select count(*) from Ravelle_table"), "3");
}

}  // namespace
}  // namespace ravelle
