// A DbPacket the MQTT forwarder has taken from the local broker is delivered
// to the external broker or answered 0, never lost: not when the forwarder is
// killed while it holds rows, nor when a backlog builds up behind a stalled
// external broker. The rows it has not answered wait at the local broker, in
// its persistent session.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/number_parse.h"
#include "tests/integration/ostrel_rig.h"

namespace {

using namespace gwtest;
using namespace ostrel_rig;

// Digital row n (1, 2, ...): record number n, read time 10:00:00 + n s.
std::string ReadTime(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-12-17 %02d:%02d:%02d", 10 + n / 3600, (n / 60) % 60,
                  n % 60);
    return text;
}

std::string Row(int n) {
    return "<,S1," + ReadTime(n) + "," + std::to_string(n) + ",8,1.0,1-0,0,>";
}

// Record number -> the statuses it was acknowledged with, in arrival order,
// from "<,<read time>,<number>,<status>,<sent time>,>".
std::map<int, std::vector<int>> AckStatuses(const MqttCapture& collector) {
    std::map<int, std::vector<int>> statuses;
    for (const MqttMessage& ack : collector.Messages(topic::kDIOSendStatus)) {
        const std::string& p = ack.payload;
        const size_t number_at = p.find(',', p.find(',') + 1) + 1;
        const size_t status_at = p.find(',', number_at) + 1;
        int32_t number = 0, status = 0;
        if (gw::WholeNumber(p.substr(number_at, status_at - 1 - number_at), &number) &&
            gw::WholeNumber(p.substr(status_at, p.find(',', status_at) - status_at), &status))
            statuses[number].push_back(status);
    }
    return statuses;
}

bool ServerHas(const MqttCapture& server, const std::string& row) {
    for (const MqttMessage& doc : server.Messages(topic::kExternalDIO)) {
        if (doc.payload == row)
            return true;
    }
    return false;
}

TEST_F(OstrelRig, RowsHeldAtAKillReachTheServerAfterTheRestart) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    // The external broker answers nothing: the first row's publish waits for
    // a confirmation, and the forwarder is killed during that wait.
    ASSERT_TRUE(external->Signal(SIGSTOP));
    constexpr int kRows = 5;
    for (int n = 1; n <= kRows; ++n)
        ASSERT_TRUE(collector.Publish(kDIOIn, Row(n), 2));
    ASSERT_TRUE(ostrel.WaitForOutputLine("Publishing DIO data to external broker"));
    ASSERT_TRUE(ostrel.Signal(SIGKILL));
    ASSERT_TRUE(ostrel.WaitForExit().has_value());
    ASSERT_TRUE(external->Signal(SIGCONT));

    Process again;
    ASSERT_TRUE(again.Start("Ostrel", {"OstrelApp"}));
    // The local broker hands every row over again. Each is answered: 255
    // once the server has it, or 0 while the restarted forwarder's external
    // connection is not up yet; a row answered 0 is sent again, as the
    // collector does.
    std::map<int, size_t> handed;  // row -> times the forwarder gets it
    for (int n = 1; n <= kRows; ++n)
        handed[n] = 1;
    const auto delivered = [&](const std::vector<int>& statuses) {
        return std::find(statuses.begin(), statuses.end(), 255) != statuses.end();
    };
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(WaitUntil([&] {
            const auto statuses = AckStatuses(collector);
            for (int n = 1; n <= kRows; ++n) {
                const auto it = statuses.find(n);
                if (it == statuses.end() || it->second.size() < handed[n])
                    return false;
            }
            return true;
        })) << "a row held at the kill was never answered (round "
            << round << ")";
        const auto statuses = AckStatuses(collector);
        for (int n = 1; n <= kRows; ++n) {
            if (!delivered(statuses.at(n))) {
                ASSERT_TRUE(collector.Publish(kDIOIn, Row(n), 2));
                ++handed[n];
            }
        }
    }
    const auto statuses = AckStatuses(collector);
    for (int n = 1; n <= kRows; ++n) {
        EXPECT_TRUE(delivered(statuses.at(n))) << "row " << n;
        EXPECT_TRUE(ServerHas(server, Row(n))) << "row " << n << " never reached the server";
    }
}

// The local broker keeps the whole backlog for the forwarder's session (the
// board's broker bounds it with its own max_queued_messages).
class OstrelBacklog : public OstrelRig {
  protected:
    OstrelBacklog() : OstrelRig(BacklogBroker()) {}
    static Broker::Options BacklogBroker() {
        Broker::Options options;
        options.extra_config = "max_queued_messages 5000\n";
        return options;
    }
};

TEST_F(OstrelBacklog, BacklogBeyondAThousandRowsIsAnsweredWholeAfterAStall) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    // The rows pile up while the external broker stalls, more than a
    // thousand of them.
    ASSERT_TRUE(external->Signal(SIGSTOP));
    constexpr int kRows = 1100;
    for (int n = 1; n <= kRows; ++n)
        ASSERT_TRUE(collector.Publish(kDIOIn, Row(n), 1)) << "row " << n;
    // The stall is answered 0 (the collector sends such a row again).
    const bool zero_seen = WaitUntil([&] {
        for (const auto& [number, statuses] : AckStatuses(collector)) {
            if (std::find(statuses.begin(), statuses.end(), 0) != statuses.end())
                return true;
        }
        return false;
    });
    ASSERT_TRUE(external->Signal(SIGCONT));
    ASSERT_TRUE(zero_seen);

    // Every row is answered: 255 with its document on the server, or 0.
    const bool all_answered =
        WaitUntil([&] { return AckStatuses(collector).size() >= kRows; }, seconds(150));
    const auto statuses = AckStatuses(collector);
    int unanswered = 0, delivered = 0;
    for (int n = 1; n <= kRows; ++n) {
        const auto it = statuses.find(n);
        if (it == statuses.end()) {
            ++unanswered;
            continue;
        }
        if (std::find(it->second.begin(), it->second.end(), 255) != it->second.end()) {
            ++delivered;
            EXPECT_TRUE(ServerHas(server, Row(n))) << "row " << n << " answered 255";
        }
    }
    EXPECT_TRUE(all_answered);
    EXPECT_EQ(unanswered, 0) << "rows never answered, of " << kRows;
    EXPECT_GT(delivered, kRows / 2);
    EXPECT_EQ(ostrel.CountOutput("queue full"), 0);
    EXPECT_EQ(Log().find("queue full"), std::string::npos);
}

}  // namespace
