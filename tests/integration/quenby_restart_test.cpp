// The HTTP forwarder keeps a persistent session on the local broker: a row
// the collector publishes while the forwarder restarts is posted when it is
// back (the MQTT forwarder may have acknowledged that row meanwhile, and the
// collector would not send it again).
#include "tests/integration/quenby_rig.h"

namespace quenbytest {
namespace {

using namespace gwtest;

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

}  // namespace
}  // namespace quenbytest
