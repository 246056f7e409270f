// A backlog of rows larger than anything the HTTP forwarder could hold waits
// at the broker, not in the forwarder: with a slow server every row is posted
// and acknowledged (or answered 0), none is dropped.
#include <set>

#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;
using namespace std::chrono_literals;

// More rows than the forwarder's in-memory queue once held (1,000).
constexpr int kBacklogRows = 1200;

// The broker's queue for a client that is behind is 1,000 messages by
// default; this one keeps the whole backlog.
Broker::Options RoomyBroker() {
    Broker::Options options;
    options.extra_config = "max_queued_messages 2000\n";
    return options;
}

class QuenbyBacklog : public QuenbyRig {
  protected:
    QuenbyBacklog() : QuenbyRig(RoomyBroker()) {}
};

TEST_F(QuenbyBacklog, RowsBeyondAThousandBehindASlowServerAreAllAnswered) {
    // Slow, but within the forwarder's 3 s limit, while the rows pile up.
    server.SetResponse(200, "OK", 1000ms);
    StartQuenby();
    for (int number = 1; number <= kBacklogRows; ++number) {
        ASSERT_TRUE(capture.Publish(kDIO.packet_topic, DioRow(number), 2)) << number;
    }
    server.SetResponse(200, "OK");
    const bool all = capture.WaitForCount(kDIO.ack_topic, kBacklogRows, 120s);
    const std::map<int, int> answered = AnsweredRows(capture.Messages(kDIO.ack_topic));
    EXPECT_TRUE(all);
    EXPECT_EQ(answered.size(), static_cast<size_t>(kBacklogRows))
        << kBacklogRows - answered.size() << " rows never answered";
    EXPECT_EQ(quenby.CountOutput("Record queue full"), 0);
    // Each row acknowledged as delivered was posted.
    std::set<int> posted;
    for (const HttpRequest& request : server.Requests()) {
        const std::string mark = "\"record_number\":";
        const size_t at = request.body.find(mark);
        if (at != std::string::npos) {
            posted.insert(gw::StrToLong32(request.body.c_str() + at + mark.size(), nullptr, 10));
        }
    }
    for (const auto& [number, status] : answered) {
        if (status == 255) {
            EXPECT_EQ(posted.count(number), 1u) << "row " << number << " acknowledged, not posted";
        }
    }
}

}  // namespace
}  // namespace quenbytest
