// A backlog of rows larger than anything the HTTP forwarder could hold waits
// at the broker, not in the forwarder: with a slow server every row is posted
// and acknowledged (or answered 0), none is dropped.
#include <algorithm>
#include <set>

#include "common/number_parse.h"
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
    std::set<int> delivered;
    std::set<int> answered;
    for (const MqttMessage& ack : capture.Messages(kDIO.ack_topic)) {
        // "<,<read time>,<number>,<status>,<time>,>": the number and the
        // status, then the whole acknowledgement checked against them.
        const size_t number_at = ack.payload.find(',', 2) + 1;
        const int number = gw::StrToLong32(ack.payload.c_str() + number_at, nullptr, 10);
        const int status = gw::StrToLong32(
            ack.payload.c_str() + ack.payload.find(',', number_at) + 1, nullptr, 10);
        if (AckTime(ack.payload, kRowReadTime, number, status).empty()) {
            ADD_FAILURE() << "not an acknowledgement: " << ack.payload;
            continue;
        }
        answered.insert(number);
        if (status == 255) {
            delivered.insert(number);
        }
    }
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
    EXPECT_TRUE(std::includes(posted.begin(), posted.end(), delivered.begin(), delivered.end()));
}

}  // namespace
}  // namespace quenbytest
