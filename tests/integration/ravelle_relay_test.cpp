// Ravelle's relay engine against a real broker: each action's ControlData
// messages in their order and timing window, the RELAY result after the
// first pass, a cycle stopped by a new command, and the rows of the
// completed actions.
#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;

class RavelleRelay : public RavelleRig {
  protected:
    void SetUp() override {
        RavelleRig::SetUp();
        if (HasFatalFailure())
            return;
        StartRavelle(ravelle, broker);
    }
    // Sends a RELAY command and collects `count` ControlData messages with
    // their arrival times; the RELAY result must be SUCCESS with id 0.
    std::vector<TimedMessage> Relay(const std::string& payload, size_t count,
                                    const char* topic = kEreqCommand) {
        const char* control = std::string(topic) == kEreqCommand ? kEreqControl : kIreqControl;
        // The first message may come before the command's publish returns.
        const size_t before = cap.Count(control);
        EXPECT_TRUE(Command(payload, topic));
        auto timed = CollectTimed(cap, control, count, before);
        EXPECT_TRUE(
            IsResponse(Response(std::string(topic) == kEreqCommand ? kEreqResponse : kIreqResponse),
                       0, "RELAY=SUCCESS"))
            << payload;
        return timed;
    }
    static std::vector<std::string> Payloads(const std::vector<TimedMessage>& timed) {
        std::vector<std::string> out;
        for (const TimedMessage& t : timed)
            out.push_back(t.payload);
        return out;
    }
};

// A period of p whole seconds ends more than p - 1 and at most p + 1 seconds
// (plus a pass, a hop and a busy machine) after it began. The engine reads a
// whole-second clock, so a period may end just over p - 1 seconds after it
// began, and the two messages' hops to this subscriber need not take equally
// long (under emulation tens of milliseconds apart): the lower bound allows
// for that difference.
void ExpectPeriod(const std::vector<TimedMessage>& t, size_t from, size_t to, int p) {
    const double elapsed = t[to].at - t[from].at;
    EXPECT_GT(elapsed, p - 1.25) << "from " << from << " to " << to;
    EXPECT_LT(elapsed, p + 2.5) << "from " << from << " to " << to;
}

TEST_F(RavelleRelay, ActionsSwitchInOrderWithinTheirPeriods) {
    using V = std::vector<std::string>;
    // 0: on and stay on; its request id becomes every ControlData's.
    auto t = Relay("<,5,RELAY-1,>", 1);
    EXPECT_EQ(Payloads(t), V{Nul("<,2,1,1,5,>")});
    // 2: on for 2 s, then off.
    t = Relay("<,6,RELAY-2-2-2,>", 2);
    ASSERT_EQ(Payloads(t), (V{Nul("<,2,2,1,5,>"), Nul("<,2,2,0,5,>")}));
    ExpectPeriod(t, 0, 1, 2);
    // 3: off for 2 s, then on (IREQ: the internal control topic).
    t = Relay("<,7,RELAY-3-3-2,>", 2, kIreqCommand);
    ASSERT_EQ(Payloads(t), (V{Nul("<,2,3,0,5,>"), Nul("<,2,3,1,5,>")}));
    ExpectPeriod(t, 0, 1, 2);
    // 4: on 1 s, off 2 s, for ever, until a new command for the relay.
    t = Relay("<,8,RELAY-4-4-1-2,>", 4);
    ASSERT_EQ(Payloads(t),
              (V{Nul("<,2,4,1,5,>"), Nul("<,2,4,0,5,>"), Nul("<,2,4,1,5,>"), Nul("<,2,4,0,5,>")}));
    ExpectPeriod(t, 0, 1, 1);
    ExpectPeriod(t, 1, 2, 2);
    ExpectPeriod(t, 2, 3, 1);
    // 1: off; the cycle stops.
    t = Relay("<,9,RELAY-4-1,>", 1);
    EXPECT_EQ(Payloads(t), V{Nul("<,2,4,0,5,>")});
    // Barrier: relay 1 off. Nothing of the cycle came after its stop.
    t = Relay("<,10,RELAY-1-1,>", 1);
    EXPECT_EQ(Payloads(t), V{Nul("<,2,1,0,10,>")});
    EXPECT_EQ(cap.Count(kEreqControl), 1u + 2u + 4u + 1u + 1u);

    // One row per completed action, with its own command; the cycle's only
    // row is its set-up (status 2).
    EXPECT_TRUE(WaitUntil([&] { return Sql("select count(*) from Ravelle_table") == "6"; }))
        << Rows();
    EXPECT_EQ(Sql("select Record, Status from Ravelle_table order by RecordNumber"),
              "<,5,RELAY-1,>|0\n<,6,RELAY-2-2-2,>|0\n<,7,RELAY-3-3-2,>|0\n<,8,RELAY-4-4-1-2,>|2\n"
              "<,9,RELAY-4-1,>|0\n<,10,RELAY-1-1,>|0");
}

}  // namespace
}  // namespace ravelle
