// Pellmar writing holding registers and coils on request, and refusing every
// request it cannot carry out safely without touching the field.
#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;

class PellmarWrite : public PellmarRig {
  protected:
    void SetUp() override {
        PellmarRig::SetUp();
        if (HasFatalFailure())
            return;
        WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, ""}, {1, 2, 2, 0, {{40001, 1, 3}}, ""}},
                     {{1, 1, 1, 0, {{40001, 1, 3}}, ""}});
        StartPellmar(pellmar);
    }

    // Publishes a write request and waits until the poller has handled it.
    void Write(const std::string& request) {
        const int before = pellmar.CountOutput("EREQ/EnergyMeterDataRequest received");
        ASSERT_TRUE(cap.Publish(kWriteReqTopic, request, 1));
        ASSERT_TRUE(pellmar.WaitForOutputLine("EREQ/EnergyMeterDataRequest received", kMustCome,
                                              before + 1));
        ASSERT_TRUE(WaitUntil([&] {
            return pellmar.CountOutput("After WriteMeter reswrite") +
                       pellmar.CountOutput("Write request refused") >=
                   handled_ + 1;
        }));
        ++handled_;
    }

    int handled_ = 0;
};

TEST_F(PellmarWrite, WritesRegistersAndCoilsExactly) {
    ModbusDevice& s2 = rtu.Slave(2);
    s2.SetHolding(20, 0x7777);
    Write("<,9,1,2,16,40011,3,1A,FF,abcd>");  // addresses 10..12 of slave 2
    EXPECT_EQ(s2.Holding(10), 0x1A);
    EXPECT_EQ(s2.Holding(11), 0xFF);
    EXPECT_EQ(s2.Holding(12), 0xABCD);
    Write("<,10,1,2,6,40021,1,BEEF>");
    EXPECT_EQ(s2.Holding(20), 0xBEEF);
    Write("<,11,1,2,5,17,1,1>");  // coil writes take the address itself
    EXPECT_TRUE(s2.Coil(17));
    Write("<,12,1,2,15,0,4,1,0,100,1>");  // 0x100 has a zero low byte: off
    EXPECT_TRUE(s2.Coil(0));
    EXPECT_FALSE(s2.Coil(1));
    EXPECT_FALSE(s2.Coil(2));
    EXPECT_TRUE(s2.Coil(3));
    // Fewer values than the count: only the values given are written.
    Write("<,13,1,2,16,40031,3,5,6>");
    EXPECT_EQ(s2.Holding(30), 5);
    EXPECT_EQ(s2.Holding(31), 6);
    const auto requests = s2.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests.back().count, 2);
    EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
    // A write publishes nothing: the record of a read request after the
    // writes is the first record out.
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,12,30,1,2,>", 1));
    ASSERT_TRUE(cap.WaitFor(kType1Topic).has_value());
    EXPECT_EQ(cap.Count(kType0Topic) + cap.Count(kType1Topic), 1u);
}

TEST_F(PellmarWrite, EitherRequestTopicTakesAReadOrAWriteByItsForm) {
    ModbusDevice& s2 = rtu.Slave(2);
    // A write on the read request topic writes.
    const int before = pellmar.CountOutput("After WriteMeter reswrite");
    ASSERT_TRUE(cap.Publish(kReadReqTopic, "<,14,1,2,6,40041,1,ABC>", 1));
    ASSERT_TRUE(pellmar.WaitForOutputLine("After WriteMeter reswrite", kMustCome, before + 1));
    EXPECT_EQ(s2.Holding(40), 0xABC);
    // A read on the write request topic reads and answers with its record.
    ASSERT_TRUE(cap.Publish(kWriteReqTopic, "<,12,31,1,2,>", 1));
    const auto record = cap.WaitFor(kType1Topic);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload.rfind("2,\"GW0001\",1,31,1,2,", 0), 0u) << record->payload;
    EXPECT_EQ(pellmar.CountOutput("Write request refused"), 0);
}

TEST_F(PellmarWrite, RefusedRequestsWriteNothing) {
    struct Case {
        const char* request;
        const char* reason;
    } cases[] = {
        {"<,1,3,1,6,40001,1,5>", "line 3 is neither 1 nor 2"},
        {"<,1,0,1,6,40001,1,5>", "line 0 is neither 1 nor 2"},
        {"<,1,1,0,6,40001,1,5>", "slave address 0 is outside 1..247"},
        {"<,1,1,248,6,40001,1,5>", "slave address 248 is outside 1..247"},
        {"<,1,1,7,6,40001,1,5>", "no meter of line 1 has slave address 7"},
        {"<,1,1,1,3,40001,1,5>", "function code 3 is not 5, 6, 15 or 16"},
        {"<,1,1,1,16,40001,0,5>", "count 0 is outside 1..150"},
        {"<,1,1,1,16,40001,151,5>", "count 151 is outside 1..150"},
        {"<,1,1,1,16,40001,124,5>", "count 124 is above 123 registers"},
        {"<,1,1,1,15,0,3,1,1>", "function code 15 names 3 coils but gives 2 values"},
        {"<,1,1,1,6,100,1,5>", "start register 100 gives an address outside"},
        {"<,1,1,1,16,105536,2,5,6>", "start register 105536 gives an address outside"},
        {"<,1,1,1,5,65536,1,1>", "start register 65536 gives an address outside"},
        {"<,1,1,1,6,40001,1,ZZ>", "value field 1 is not hexadecimal"},
        {"<,1,1,1,6,40001,1,12345>", "value field 1 is not hexadecimal"},
        {"<,1,1,1,16,40001,2,>", "no value to write"},
        // The whole text is read, by the strict number rule: a loose number,
        // or a value beyond the count that is not one, is no write request.
        {"<,1,1x,1,6,40001,1,5>", "not a write request: six whole numbers"},
        {"<,1,1,1,6,40001,1,5,ZZ>", "value field 2 is not hexadecimal"},
    };
    for (const Case& c : cases) {
        Write(c.request);
        EXPECT_GE(pellmar.CountOutput(std::string("Write request refused: ") + c.reason), 1)
            << c.request;
    }
    EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
    EXPECT_EQ(rtu.Slave(2).RequestCount(), 0u);
    EXPECT_EQ(rtu.Slave(1).Holding(0), 0);
    EXPECT_TRUE(pellmar.Running());
}

TEST_F(PellmarWrite, RetainedWriteIsNotReplayedOnSubscription) {
    pellmar.Stop();
    // A retained write left on the broker reaches the next subscriber as a
    // retained message, and is not carried out.
    ASSERT_TRUE(cap.Publish(kWriteReqTopic, "<,2,1,1,6,40001,1,5>", 1, true));
    Process restarted;
    ASSERT_TRUE(restarted.Start("Pellmar"));
    EXPECT_TRUE(restarted.WaitForOutputLine("Write request refused: retained message"));
    EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
    EXPECT_EQ(rtu.Slave(1).Holding(0), 0);
    ASSERT_TRUE(cap.Publish(kWriteReqTopic, "", 1, true));  // clear the retained message
}

}  // namespace
}  // namespace pellmar_it
