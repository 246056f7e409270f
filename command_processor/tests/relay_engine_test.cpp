// The relay engine's passes on a clock the test sets: which ControlData goes
// out when, which rows are written, and the RELAY result after the pass that
// follows a command.
#include "command_processor/relay_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_processor/ravelle_messages.h"

namespace gw::command {
namespace {

// Drives the engine on one thread with a settable clock. The callbacks record messages, rows and
// replies in vectors, so a test sets up commands, runs passes at chosen seconds and compares what
// was collected.
class RelayEngineTest : public ::testing::Test {
  protected:
    // The callbacks capture this and use members declared after engine_. That works because the
    // engine's constructor only stores them; they first run in a pass, when the whole fixture
    // exists.
    RelayEngineTest()
        : engine_(RelayEngineIo{[this](const std::string& topic, const std::string& payload) {
                                    // The payload's last character is dropped, so the expected
                                    // texts end at the closing mark. The message is recorded
                                    // before the result is chosen, so a failed publish still shows
                                    // up in Sent().
                                    sent_.push_back(topic + " " +
                                                    payload.substr(0, payload.size() - 1));
                                    return fail_publish_ ? 1 : 0;
                                },
                                [this](const std::string& record, uint16_t status) {
                                    rows_.push_back(record + "|" + std::to_string(status));
                                },
                                [this](const std::string& topic, const std::string& result) {
                                    replies_.push_back(topic + " " + result);
                                },
                                [this] { return now_; }}) {}

    // The command text doubles as the record, so an expected row is that text plus its status. The
    // control topic is "ctl" for every relay, leaving the relay number in the payload to tell them
    // apart.
    void Command(const char* relay_command, int32_t id,
                 const std::string& topic = "IOCard1/K736/EREQ/Command") {
        const auto cmd = ParseRelay(CommandFields(relay_command, '-'));
        ASSERT_TRUE(cmd);
        engine_.SetUp(*cmd, "ctl", id, relay_command, topic);
    }
    // Sent messages since the last call.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        out.swap(sent_);
        return out;
    }
    // Sets the clock before the pass; it stands still during the pass, so a start and its
    // elapsed-time check see the same second.
    void At(int32_t t) {
        now_ = t;
        engine_.Pass();
    }

    using V = std::vector<std::string>;
    RelayEngine engine_;
    int32_t now_ = 1000;
    bool fail_publish_ = false;
    V sent_, rows_, replies_;
};

// Relay 3 goes on at 1000 for 5 seconds: 1004 is too early and 1005 switches it off. The pass at
// 1010 shows that the finished entry stays quiet and that no second reply is sent.
TEST_F(RelayEngineTest, OnForAPeriodThenOffAndOneRow) {
    Command("RELAY-3-2-5", 7);
    At(1000);
    EXPECT_EQ(Sent(), V{"ctl <,2,3,1,0,>"});  // relay entry 1's id: none yet
    EXPECT_EQ(replies_, V{"IOCard1/K736/EREQ/Command RELAY=SUCCESS"});
    At(1004);
    EXPECT_EQ(Sent(), V{});
    At(1005);
    EXPECT_EQ(Sent(), V{"ctl <,2,3,0,0,>"});
    EXPECT_EQ(rows_, V{"RELAY-3-2-5|0"});
    At(1010);
    EXPECT_EQ(Sent(), V{});
    EXPECT_EQ(replies_.size(), 1u);
}

// Messages follow the table order. The two continuous actions finish in the first pass and write
// their rows there, while relay 1's row waits for its second switch at 1000 + 2.
TEST_F(RelayEngineTest, EveryActionSwitchesInItsOrder) {
    Command("RELAY-1-3-2", 9);  // off for 2 s, then on
    Command("RELAY-2-0", 9);
    Command("RELAY-4-1", 9);
    At(1000);
    EXPECT_EQ(Sent(), (V{"ctl <,2,1,0,9,>", "ctl <,2,2,1,9,>", "ctl <,2,4,0,9,>"}));
    EXPECT_EQ(rows_, (V{"RELAY-2-0|0", "RELAY-4-1|0"}));
    At(1002);
    EXPECT_EQ(Sent(), V{"ctl <,2,1,1,9,>"});
    EXPECT_EQ(rows_.back(), "RELAY-1-3-2|0");
    EXPECT_EQ(replies_.size(), 1u) << "one result for the commands of one pass";
}

// On for 2 and off for 3: on at 1000, off at 1002, still off at 1004 because only 2 seconds have
// passed, on again at 1005. The cycle writes no row.
TEST_F(RelayEngineTest, CycleRunsUntilANewCommandForTheRelay) {
    Command("RELAY-1-4-2-3", 5);
    At(1000);
    EXPECT_EQ(Sent(), V{"ctl <,2,1,1,5,>"});
    At(1002);
    EXPECT_EQ(Sent(), V{"ctl <,2,1,0,5,>"});
    At(1004);
    EXPECT_EQ(Sent(), V{});
    At(1005);
    EXPECT_EQ(Sent(), V{"ctl <,2,1,1,5,>"});
    EXPECT_EQ(rows_, V{});
    // Replaces the running cycle in the same entry, so the switch at 1006 carries the new id 6 and
    // no cycle step follows.
    Command("RELAY-1-1", 6);
    At(1006);
    EXPECT_EQ(Sent(), V{"ctl <,2,1,0,6,>"});
    At(1010);
    EXPECT_EQ(Sent(), V{});
}

TEST_F(RelayEngineTest, ZeroPeriodsAndFailedPublishes) {
    Command("RELAY-1-2-0", 1);    // never switches, stays pending
    Command("RELAY-2-4-5-0", 1);  // on once, never off
    At(1000);
    EXPECT_EQ(Sent(), V{"ctl <,2,2,1,1,>"});
    At(1100);
    EXPECT_EQ(Sent(), V{});
    EXPECT_EQ(engine_.Entry(0).ui8_ActionPendingFlag, 1);

    // Relays 1 and 2 publish nothing more by now, so only relay 3 meets the failure. Its start
    // still counts as done, and the off switch follows 1 second later.
    fail_publish_ = true;
    Command("RELAY-3-2-1", 1, "IOCard1/K736/IREQ/Command");
    At(1200);
    EXPECT_EQ(replies_.back(), "IOCard1/K736/IREQ/Command RELAY=FAIL");
    At(1201);
    EXPECT_EQ(Sent(), (V{"ctl <,2,3,1,1,>", "ctl <,2,3,0,1,>"}));  // the action went on
}

}  // namespace
}  // namespace gw::command
