// Small rules of the relay: the acknowledgement text, record numbers, which
// external topics are commands, log escaping and the analog burst document.
#include <gtest/gtest.h>

#include "mqtt_forwarder/broker_bridge.h"
#include "mqtt_forwarder/ostrel_documents.h"
#include "mqtt_forwarder/ostrel_log.h"
#include "mqtt_forwarder/record_relay.h"

namespace gw::mqtt {
namespace {

TEST(RelayRules, AcknowledgementTextAndRecordNumbers) {
    EXPECT_EQ(SendStatusRecordText("2026-12-17 10:00:00", 5, 255, "17/12/2026 10:00:01"),
              "<,2026-12-17 10:00:00,5,255,17/12/2026 10:00:01,>");
    EXPECT_EQ(SendStatusRecordText(std::string(300, 'x'), 1, 0, "t").size(), 199u);
    struct Case {
        const char* token;
        int32_t number;
    };
    for (const Case& c : {Case{"70000", 4464}, Case{"-1", 65535}, Case{"abc", 0}, Case{"", 0},
                          Case{" 42x", 42}, Case{"65535", 65535},
                          // beyond 32 bits: the board's strtol saturates first
                          Case{"4294967296", 65535}, Case{"-4294967296", 0}}) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(RecordNumber16(c.token), c.number);
    }
}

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

TEST(RelayRules, LoggedTextCannotSplitLines) {
    EXPECT_EQ(EscapeForLog("a\nb\rc\td\x01\x7f"
                           "e"),
              "a\\nb\\rc\\td\\x01\\x7Fe");
    EXPECT_EQ(EscapeForLog("<,1,DO=SUCCESS,>"), "<,1,DO=SUCCESS,>");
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
