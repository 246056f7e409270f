// Small rules of the relay: which external topics are commands and the analog
// burst document.
#include <gtest/gtest.h>

#include "mqtt_forwarder/broker_bridge.h"
#include "mqtt_forwarder/ostrel_documents.h"
#include "mqtt_forwarder/ostrel_log.h"
#include "mqtt_forwarder/record_relay.h"

namespace gw::mqtt {
namespace {

TEST(RelayRules, CommandTopicsAreSubscribedAndNotOurOwn) {
    BrokerConfig ext;
    ext.sub_topic = {"site/+/cmd", "", "site/#"};
    ext.pub_topic = {"site/rs485", "", "site/resp"};
    EXPECT_TRUE(IsRelayableCommandTopic(ext, "site/a/cmd"));
    EXPECT_TRUE(IsRelayableCommandTopic(ext, "site/other"));
    EXPECT_FALSE(IsRelayableCommandTopic(ext, "site/resp"));   // our response
    EXPECT_FALSE(IsRelayableCommandTopic(ext, "site/rs485"));  // our record
    EXPECT_FALSE(IsRelayableCommandTopic(ext, "elsewhere/cmd"));
}

TEST(RelayRules, AnalogBurstDocument) {
    const gw::records::RecordTokens tokens("<,S9,2026-12-17 10:00:00,1,2,1.0,4.00-4.10,3,>", 130,
                                           1999);
    EXPECT_EQ(BuildAnalogBurstDocument(tokens),
              "{\"site_id\":\"ZR_12345\",\n\"time_stamp\":\"2026-12-17 10:00:00\",\n"
              "\"ai_data\":\"4.00-4.10\"}\"");
}

TEST(RelayRules, NetworkEventSetsOstrelsFlags) {
    struct Step {
        const char* event;
        int up;
        int down;
    };
    // Applied in order: a text without a fifth field leaves the flags as the
    // step before set them.
    const Step steps[] = {
        {"<,EVT,1,t,\"UP\",>", 1, 0},
        {"<,EVT,1", 1, 0},
        {"<,EVT,1,t,\"DOWN\",>", 0, 1},
        {"<,EVT,1,t,UP", 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        CheckNWKEvent(s.event);
        EXPECT_EQ(OstrelFlags.c8_NWKUPFlag.load(), s.up);
        EXPECT_EQ(OstrelFlags.c8_NWKDNFlag.load(), s.down);
    }
}

}  // namespace
}  // namespace gw::mqtt
