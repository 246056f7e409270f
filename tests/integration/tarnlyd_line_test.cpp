// tarnlyd on a line it shares with other slaves of the master: it answers no
// query for a slave id its client blocks leave to other devices, whatever the
// function code, and no broadcast; and a query that waited behind a silent
// server for longer than the master waits gets no late answer that the master
// would take for its next query's.
#include <gtest/gtest.h>
#include <modbus.h>

#include "tests/integration/tarnlyd_rig.h"

namespace {

using namespace gwtest;
using namespace tarnlyd;

constexpr int kPortA = 15050;
constexpr int kPortB = 15051;

class TarnlydLine : public TarnlydRig {
  protected:
    // Lines the gateway logs per transaction at LogLevel 1: one for each
    // query it drops or leaves unanswered.
    int TransactionLines() const { return CountInLog("] Transaction ID "); }

    // A served query whose answer must be the next frame on the line.
    void ExpectBarrierAnswered() {
        EXPECT_EQ(Hex(master.Exchange({0x01, 0x03, 0x00, 0x00, 0x00, 0x01})),
                  Hex(WithCrc({0x01, 0x03, 0x02, 0x09, 0x09})));
    }

    ModbusTcpModeServer serverA;
    ModbusTcpModeServer serverB;
};

TEST_F(TarnlydLine, QueriesForOtherSlavesAndBroadcastsGetNoAnswer) {
    ASSERT_TRUE(serverA.Start(kPortA));
    serverA.Device().SetHolding(0, {0x0909});
    Configure({{1, "127.0.0.1", kPortA}}, 1, 1);
    ASSERT_TRUE(StartGateway());

    struct Case {
        int slave;
        int function;
        bool bad_crc;
    };
    std::vector<Case> cases;
    for (int slave : {0, 60, 65, 99, 200})
        for (int function : {0x03, 0x07, 0x2B, 0x00})
            cases.push_back({slave, function, false});
    // An unsupported function code is answered before the CRC is checked,
    // but only for a slave id the gateway serves.
    cases.push_back({60, 0x07, true});
    cases.push_back({0, 0x11, true});

    for (const Case& c : cases) {
        SCOPED_TRACE("slave " + std::to_string(c.slave) + " function " +
                     std::to_string(c.function) + (c.bad_crc ? " bad CRC" : ""));
        std::vector<uint8_t> frame =
            WithCrc({static_cast<uint8_t>(c.slave), static_cast<uint8_t>(c.function), 0x00, 0x00,
                     0x00, 0x01});
        if (c.bad_crc)
            frame.back() ^= 0xFF;
        const int before = TransactionLines();
        ASSERT_TRUE(master.WriteRaw(frame));
        ASSERT_TRUE(WaitUntil([&] { return TransactionLines() > before; })) << Log();
        ExpectBarrierAnswered();
    }
    // Only the broadcasts' unsupported function codes count as failed queries;
    // the other slaves' queries are none of the gateway's business.
    EXPECT_EQ(CountInLog("in a broadcast: not answered"), 4) << Log();
    EXPECT_EQ(serverA.Device().RequestCount(), cases.size());  // the barriers only
    EXPECT_TRUE(gateway.Running());
}

TEST_F(TarnlydLine, ABroadcastIsCarriedOutButNeverAnswered) {
    ASSERT_TRUE(serverA.Start(kPortA));
    ASSERT_TRUE(serverB.Start(kPortB));
    serverA.Device().SetHolding(0, {0x0909});
    Configure({{1, "127.0.0.1", kPortA}, {0, "127.0.0.1", kPortB}}, 1, 2);
    ASSERT_TRUE(StartGateway());

    // Each transaction that reached a server logs its success line after the
    // point where its answer would have gone out; the loop answers an
    // unsupported function code before it reads the next frame.
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        bool reaches_server;
    } cases[] = {
        {"write of one register", WithCrc({0x00, 0x06, 0x00, 0x05, 0x12, 0x34}), true},
        {"read the server answers", WithCrc({0x00, 0x03, 0x00, 0x05, 0x00, 0x01}), true},
        {"unsupported function code", WithCrc({0x00, 0x07}), false},
    };
    int successes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int taken = gateway.CountOutput("Buffer recieved");
        ASSERT_TRUE(master.WriteRaw(c.frame));
        ASSERT_TRUE(gateway.WaitForOutputLine("Buffer recieved", kMustCome, taken + 1));
        if (c.reaches_server) {
            ASSERT_TRUE(WaitForLog("TCP Transaction Success", ++successes));
        }
        ExpectBarrierAnswered();
        ASSERT_TRUE(WaitForLog("TCP Transaction Success", ++successes));
    }
    EXPECT_EQ(serverB.Device().Holding(5), 0x1234);
    EXPECT_EQ(serverB.Device().RequestCount(), 2u);
    EXPECT_EQ(CountInLog("Slave ID 0 :Broadcast carried out, not answered"), 2) << Log();
    EXPECT_EQ(CountInLog("in a broadcast: not answered"), 1) << Log();
}

// A burst of queries to a silent server: each exchange holds the server for
// one attempt cycle (NoOfRetries x ResponseWaitTime = 2 s), so only the
// first and at most one other query have their turn within one cycle of
// being sent; the others have waited longer than that and are dropped. None of the dropped ones
// reaches the server or the line: once the server answers again, a fresh query gets its own answer
// as the next frame.
TEST_F(TarnlydLine, QueriesThatWaitedLongerThanOneAttemptCycleAreDropped) {
    constexpr int kBurst = 4;
    ASSERT_TRUE(serverA.Start(kPortA));
    ASSERT_TRUE(serverB.Start(kPortB));
    serverB.SetMode(TcpReplyMode::kSilent);
    serverB.Device().SetHolding(7, {0x7777});
    // Three client blocks: the thread limit (6) takes the whole burst.
    Configure({{1, "127.0.0.1", kPortA}, {2, "127.0.0.1", kPortB, 2000}, {3, "127.0.0.1", 15059}},
              1, 1);
    ASSERT_TRUE(StartGateway());

    for (int i = 0; i < kBurst; ++i) {
        const int taken = gateway.CountOutput("Buffer recieved");
        ASSERT_TRUE(
            master.WriteRaw(WithCrc({0x02, 0x03, 0x00, static_cast<uint8_t>(i), 0x00, 0x01})));
        // One frame at a time: the next is written once this one was read.
        ASSERT_TRUE(gateway.WaitForOutputLine("Buffer recieved", kMustCome, taken + 1));
    }
    const auto answered = [&] { return CountInLog(":TCP server Failed to respond"); };
    const auto dropped = [&] { return CountInLog("dropped unanswered"); };
    ASSERT_TRUE(WaitUntil([&] { return answered() + dropped() == kBurst; })) << Log();
    EXPECT_GE(answered(), 1) << Log();
    EXPECT_LE(answered(), 2) << Log();
    EXPECT_EQ(CountInLog("longer than one attempt cycle of 2000 ms"), dropped()) << Log();
    EXPECT_EQ(serverB.Requests(), answered());

    master.Slave(2);
    for (int i = 0; i < answered(); ++i)
        EXPECT_EQ(Hex(master.Confirmation()), Hex(WithCrc({0x02, 0x83, 0x0B}))) << i;
    serverB.SetMode(TcpReplyMode::kNormal);
    EXPECT_EQ(Hex(master.Exchange({0x02, 0x03, 0x00, 0x07, 0x00, 0x01})),
              Hex(WithCrc({0x02, 0x03, 0x02, 0x77, 0x77})));
    EXPECT_TRUE(gateway.Running());
}

}  // namespace
