// The MQTT forwarder keeps a persistent session on the local broker: a row
// the collector publishes while the forwarder restarts reaches the external
// broker when it is back (the HTTP forwarder may have acknowledged that row
// meanwhile, and the collector would not send it again).
#include "tests/integration/ostrel_rig.h"

namespace ostrel_rig {
namespace {

using namespace gwtest;

TEST_F(OstrelRig, RowPublishedWhileTheForwarderIsDownReachesTheServerWhenItIsBack) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(ConnectCollector());
    ASSERT_TRUE(StartOstrel());
    ostrel.Stop();
    const std::string row = "<,S1,2026-12-17 10:00:03,24,8,1.0,1-0,0,>";
    ASSERT_TRUE(collector.Publish(kDIOIn, row, 2));

    Process again;
    ASSERT_TRUE(again.Start("Ostrel", {"OstrelApp"}));
    // The row comes to the restarted forwarder, which answers for it: 255
    // once the document is on the external broker, or 0 when its external
    // connection was not up yet (the collector then sends the row again).
    const auto ack = collector.WaitFor(topic::kDIOSendStatus);
    ASSERT_TRUE(ack.has_value());
    if (IsAck(ack->payload, "2026-12-17 10:00:03", 24, 255)) {
        const auto doc = server.WaitFor(topic::kExternalDIO);
        ASSERT_TRUE(doc.has_value());
        EXPECT_EQ(doc->payload, row);
    } else {
        EXPECT_TRUE(IsAck(ack->payload, "2026-12-17 10:00:03", 24, 0)) << ack->payload;
    }
}

}  // namespace
}  // namespace ostrel_rig
