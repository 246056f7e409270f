/*
 * Covers the MQTT client helpers without a broker: building client ids, checking topics, filling
 * in defaults, refusing a publish and preparing a received message. They work on one configuration
 * record owned by the caller: init fills it, the client setup adds the id and the library handle,
 * publish reads topic, message and status from it, and cleanup clears handle and id. The
 * received-message part also stores a copy of the message there. No connection is made, so the
 * status that publishing needs is set by hand where a test has to get further.
 */
#include "common/mqtt_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ClientId, FollowsTheIdRules) {
    struct Case {
        const char* base;
        const char* prefix;
        int pid;
        const char* host;
        const char* expected;
    };
    // An id is base, slash, pid, dash and host, cut at 23 characters. "mosqCorvane/1234-" takes 17
    // and leaves 6 for the host; "MosqDorrin/1234-" takes 16 and leaves 7, hence "a-very-". The
    // prefix form reaches 28 characters and stays whole.
    const Case cases[] = {
        // 24 characters: the host name loses its last letter.
        {"mosqCorvane", "", 1234, "gateway", "mosqCorvane/1234-gatewa"},
        {"MosqDorrin", "", 1234, "gw01", "MosqDorrin/1234-gw01"},
        {"MosqDorrin", "", 1234, "a-very-long-host-name.example", "MosqDorrin/1234-a-very-"},
        // A prefix gives prefix + pid, without host name and without the cut.
        {"mosqCorvane", "GatewayCollectorClient-", 98765, "gateway",
         "GatewayCollectorClient-98765"},
    };
    for (const Case& c : cases) {
        const std::string id = client_id_build(c.base, c.prefix, c.pid, c.host);
        EXPECT_EQ(id, c.expected);
    }
}

TEST(ClientId, AnIdAlreadySetStaysUnlessAPrefixIsSet) {
    MqttClientConfig cfg;
    cfg.id = "fixed-id";
    EXPECT_EQ(client_id_generate(&cfg, "base"), 0);
    EXPECT_EQ(cfg.id, "fixed-id");
    // A prefix wins over an id already present, and the pid behind it keeps two processes on one
    // machine apart.
    cfg.id_prefix = "pfx";
    EXPECT_EQ(client_id_generate(&cfg, "base"), 0);
    EXPECT_EQ(cfg.id, "pfx" + std::to_string(getpid()));
}

TEST(TopicCheck, AcceptsAndRejectsLikeTheBroker) {
    struct Case {
        int mode;
        std::vector<std::string> topics;  // CLIENT_SUB: the list; CLIENT_PUB: topics[0]
        int topic_count;
        int expected;
    };
    // Publish topics may hold no wildcard. In a subscription "+" must fill a whole level and "#"
    // the whole last level, so "a+/b" and "a/b#" fail. A mode other than the two, here 99, gives 0
    // even for a bad list.
    const Case cases[] = {
        {CLIENT_PUB, {"IOCard1/K736/A/AIOData"}, 0, 0},
        {CLIENT_PUB, {""}, 0, 0},  // unset publish topic passes
        {CLIENT_PUB, {"a/+/c"}, 0, 1},
        {CLIENT_PUB, {"a/#"}, 0, 1},
        {CLIENT_SUB, {"a/+/c", "+/+", "#", "a/b/#"}, 4, 0},
        {CLIENT_SUB, {"a/b", "a/#/c"}, 2, 1},  // multi-level wildcard before the last level
        {CLIENT_SUB, {"a/b#"}, 1, 1},
        {CLIENT_SUB, {"a+/b"}, 1, 1},
        {CLIENT_SUB, {"", "a/b"}, 2, 0},       // empty slot: skipped, not an error
        {CLIENT_SUB, {"a/b", "a/#/c"}, 1, 0},  // only the counted topics are checked
        {99, {"a/#/c"}, 1, 0},
    };
    for (const Case& c : cases) {
        MqttClientConfig cfg;
        if (c.mode == CLIENT_PUB) {
            cfg.topic = c.topics[0];
        } else {
            cfg.topics = c.topics;
            cfg.topic_count = c.topic_count;
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(mosquitto_client_topic_check(&cfg, c.mode), c.expected)
            << "mode " << c.mode << " first topic '" << c.topics[0] << "'";
        const std::string err = testing::internal::GetCapturedStderr();
        // An error text must appear exactly when the topic is refused.
        EXPECT_EQ(err.empty(), c.expected == 0) << err;
    }
}

TEST(ClientDefaults, DaemonDefaultsApplyAndTheHostOnlyWhenUnset) {
    MqttClientConfig cfg;
    EXPECT_EQ(mosquitto_client_config_init(&cfg), 0);
    EXPECT_EQ(cfg.port, 1883);
    EXPECT_EQ(cfg.max_inflight, 30);
    EXPECT_EQ(cfg.keepalive, 60);
    EXPECT_EQ(cfg.protocol_version, 3);
    EXPECT_EQ(cfg.qos, 2);
    EXPECT_EQ(cfg.pub_qos, -1);
    EXPECT_TRUE(cfg.clean_session);
    EXPECT_TRUE(cfg.eol);
    EXPECT_EQ(cfg.host, "127.0.0.1");

    MqttClientConfig io;
    // The host is set before init, which must keep it while the profile still replaces the
    // numbers.
    io.host = "10.0.0.9";
    EXPECT_EQ(mosquitto_client_config_init(&io, kClientDefaultsIoServices), 0);
    EXPECT_EQ(io.max_inflight, 20);
    EXPECT_EQ(io.qos, 1);
    EXPECT_EQ(io.pub_qos, 0);
    EXPECT_EQ(io.host, "10.0.0.9");

    MqttClientConfig poller;
    EXPECT_EQ(mosquitto_client_config_init(&poller, kClientDefaultsMeterPoller), 0);
    EXPECT_EQ(poller.host, "localhost");
}

TEST(Publish, RefusedBeforeTheBrokerAcceptedTheConnection) {
    MqttClientConfig cfg;
    mosquitto_client_config_init(&cfg);
    ASSERT_EQ(mosquitto_client_init(&cfg, "unitTest"), 0);
    cfg.topic = "a/b";
    cfg.message = "payload";
    cfg.msglen = static_cast<int>(cfg.message.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(mosquitto_client_publish(&cfg), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "mosquitto_client_publish: cfg->status != STATUS_CONNACK_RECVD"),
              std::string::npos);
    mosquitto_client_cleanup(&cfg);
    EXPECT_EQ(cfg.mosq, nullptr);
    // Clearing the id matters because client_id_generate keeps one that is already set.
    EXPECT_TRUE(cfg.id.empty());
}

TEST(Publish, NeverReadsPastTheMessage) {
    MqttClientConfig cfg;
    mosquitto_client_config_init(&cfg);
    ASSERT_EQ(mosquitto_client_init(&cfg, "unitTest"), 0);
    // Set by hand to get past the connection check, so that the length check decides.
    cfg.status = STATUS_CONNACK_RECVD;
    cfg.topic = "a/b";
    cfg.message = "abc";
    cfg.msglen = 5;  // one more than the text and its zero byte
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mosquitto_client_publish(&cfg), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than the message"),
              std::string::npos);
    mosquitto_client_cleanup(&cfg);
}

class PrologueTest : public ::testing::Test {
  protected:
    void SetUp() override { mosquitto_client_config_init(&cfg); }
    // No library client is created in these tests, so only the configuration record needs cleaning
    // up.
    void TearDown() override { client_config_cleanup(&cfg); }
    // A message whose payload is NOT zero-terminated: "abc" followed by more bytes.
    mosquitto_message Message(const char* topic, bool retain) {
        mosquitto_message m{};
        m.mid = 7;
        m.topic = const_cast<char*>(topic);
        // The payload points into the fixture's buffer and the length of 3 ends it before 'X', so
        // code that looks for a zero byte instead would read on past it.
        m.payload = buffer;
        m.payloadlen = 3;
        m.qos = 2;
        m.retain = retain;
        return m;
    }
    MqttClientConfig cfg;
    char buffer[6] = {'a', 'b', 'c', 'X', 'Y', 'Z'};
};

TEST_F(PrologueTest, PrintsThePayloadByItsLengthAndKeepsACopy) {
    mosquitto_message m = Message("IOCard1/x", false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &m), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("XYZ"), std::string::npos) << out;
    // rfind with position 0 can match only at the start, so this checks how the output begins and
    // leaves the rest open.
    EXPECT_EQ(out.rfind("on_message_callback:\nabc\nmid = <7>\ntopic = <IOCard1/x>\n"
                        "payload = <abc>\npayloadlen = <3>\n",
                        0),
              0u)
        << out;
    ASSERT_NE(cfg.message_broker.payload, nullptr);
    EXPECT_EQ(
        std::string(static_cast<char*>(cfg.message_broker.payload), cfg.message_broker.payloadlen),
        "abc");
    EXPECT_STREQ(cfg.message_broker.topic, "IOCard1/x");
}

// A text with its terminating zero byte, and binary bytes: the output stays
// text, with no zero byte in it.
TEST_F(PrologueTest, PrintsBinaryBytesVisiblyAndNoZeroByte) {
    char bytes[] = {'<', ',', '1', '\x01', '\xff', ',', '>', '\0'};
    mosquitto_message m = Message("IOCard1/x", false);
    m.payload = bytes;
    // sizeof counts the final zero byte, so the length is 8 although only 7 bytes may show up in
    // the output.
    m.payloadlen = sizeof bytes;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &m), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_NE(out.find("on_message_callback:\n<,1\\x01\\xFF,>\n"), std::string::npos) << out;
    // The outer brackets come from the print format, the inner ones from the payload itself.
    EXPECT_NE(out.find("payload = <<,1\\x01\\xFF,>>\n"), std::string::npos) << out;
}

TEST_F(PrologueTest, DropsRetainedAndFilteredMessagesOnlyWhenAsked) {
    mosquitto_message retained = Message("IOCard1/x", true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &retained), 1);
    cfg.no_retain = true;
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &retained), 0);

    cfg.filter_outs = {"other/#", "IOCard1/+"};
    cfg.filter_out_count = 2;
    // This message is not retained, so no_retain, which is still set, can't be what drops it. The
    // first filter doesn't match, the second does, and one match is enough.
    mosquitto_message filtered = Message("IOCard1/x", false);
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &filtered), 0);
    mosquitto_message passes = Message("IOCard2/x", false);
    EXPECT_EQ(mosquitto_client_message_prologue(&cfg, &passes), 1);
    testing::internal::GetCapturedStdout();
}

}  // namespace
