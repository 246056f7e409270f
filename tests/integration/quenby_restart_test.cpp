// The HTTP forwarder keeps a persistent session on the local broker: a row
// the collector publishes while the forwarder restarts is posted when it is
// back (the MQTT forwarder may have acknowledged that row meanwhile, and the
// collector would not send it again). A row the forwarder holds when it is
// killed is not lost either: the broker counts a row delivered only once the
// forwarder has posted and answered it.
#include <csignal>

#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;
using namespace std::chrono_literals;

TEST_F(QuenbyRig, RowPublishedWhileTheForwarderIsDownIsPostedWhenItIsBack) {
    StartQuenby();
    quenby.Stop();
    const std::string row = "<,SITE0001,2024-03-01 10:15:00,21,9,1.0_2.0,1-0-1-1,0,>";
    ASSERT_TRUE(capture.Publish(kDIO.packet_topic, row, 2));
    ASSERT_TRUE(capture.Sync());
    EXPECT_EQ(server.Count(), 0u);

    Process again;
    ASSERT_TRUE(again.Start("Quenby"));
    ASSERT_TRUE(server.WaitForCount(1));
    EXPECT_NE(server.Requests()[0].body.find("\"record_number\":21"), std::string::npos)
        << server.Requests()[0].body;
    const auto ack = capture.WaitFor(kDIO.ack_topic);
    ASSERT_TRUE(ack.has_value());
    EXPECT_NE(AckTime(ack->payload, "2024-03-01 10:15:00", 21, 255), "") << ack->payload;
}

// The server hangs on the first row's post; four more rows arrive behind it;
// the forwarder is killed. Started again with the server answering, it posts
// and acknowledges all five.
TEST_F(QuenbyRig, RowsHeldWhenTheForwarderIsKilledArePostedAfterItsRestart) {
    Set(kServerCfg, "ServerDNSLookupTime", "20");  // the post still runs at the kill
    server.SetResponse(200, "OK", 60s);
    StartQuenby();
    const std::vector<int> numbers = {41, 42, 43, 44, 45};
    ASSERT_TRUE(capture.Publish(kDIO.packet_topic, DioRow(numbers[0]), 2));
    ASSERT_TRUE(server.WaitForCount(1));
    for (size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_TRUE(capture.Publish(kDIO.packet_topic, DioRow(numbers[i]), 2));
    }
    // A forwarder that takes rows in while a post runs has all of them within
    // a moment (it prints each one it takes); the kill must not lose them.
    const std::string taken = "Topic = <" + std::string(kDIO.packet_topic) + ">";
    WaitUntil([&] { return quenby.CountOutput(taken) >= static_cast<int>(numbers.size()); },
              2000ms);
    ASSERT_TRUE(quenby.Signal(SIGKILL));
    ASSERT_TRUE(quenby.WaitForExit().has_value());
    EXPECT_EQ(capture.Count(kDIO.ack_topic), 0u);

    // The hanging post is let go; from now on the server answers at once.
    server.Stop();
    server.Clear();
    server.SetResponse(200, "OK");
    ASSERT_TRUE(server.Start());
    Process again;
    ASSERT_TRUE(again.Start("Quenby"));
    for (int number : numbers) {
        const auto ack = capture.WaitForMatch(kDIO.ack_topic, [&](const MqttMessage& message) {
            return !AckTime(message.payload, kRowReadTime, number, 255).empty();
        });
        EXPECT_TRUE(ack.has_value()) << "row " << number << " not delivered";
    }
    const std::vector<HttpRequest> requests = server.Requests();
    for (int number : numbers) {
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                [&](const HttpRequest& r) { return PostsRow(r, number); }))
            << "row " << number << " not posted";
    }
}

// Rows flow to a server that answers at once, and the forwarder is killed
// again and again while it works through them: every row is answered in the
// end. A row the broker counts delivered has had its acknowledgement
// confirmed by the broker first.
TEST_F(QuenbyRig, EveryRowIsAnsweredThroughKillsWhileRowsFlow) {
    constexpr int kRounds = 5;
    constexpr int kRowsPerRound = 40;
    int next = 1;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Process forwarder;
        ASSERT_TRUE(forwarder.Start("Quenby"));
        ASSERT_TRUE(WaitReady(forwarder));
        const size_t acks_before = capture.Count(kDIO.ack_topic);
        for (int i = 0; i < kRowsPerRound; ++i) {
            ASSERT_TRUE(capture.Publish(kDIO.packet_topic, DioRow(next++), 2));
        }
        // Killed in the middle of the flow.
        ASSERT_TRUE(capture.WaitForCount(kDIO.ack_topic, acks_before + 5));
        ASSERT_TRUE(forwarder.Signal(SIGKILL));
        ASSERT_TRUE(forwarder.WaitForExit().has_value());
    }
    Process last;
    ASSERT_TRUE(last.Start("Quenby"));
    const int rows = next - 1;
    WaitUntil([&] {
        return AnsweredRows(capture.Messages(kDIO.ack_topic)).size() >= static_cast<size_t>(rows);
    });
    const std::map<int, int> answered = AnsweredRows(capture.Messages(kDIO.ack_topic));
    for (int number = 1; number <= rows; ++number) {
        EXPECT_EQ(answered.count(number), 1u) << "row " << number << " never answered";
    }
}

}  // namespace
}  // namespace quenbytest
