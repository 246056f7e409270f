#include "common/mqtt_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/callback_fence.h"
#include "tests/core/files.h"

namespace {

TEST(PayloadText, EndsAtTheFirstNulOrTheLength) {
    struct Case {
        const char* bytes;  // nullptr: no payload
        int length;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, 0, ""},    {"abc", 0, ""},       {"abc", -1, ""},
        {"abc", 3, "abc"},   {"abcdef", 3, "abc"},  // not terminated within the length
        {"abc\0", 4, "abc"},                        // a sender that counts the terminating NUL
        {"ab\0cd", 5, "ab"},                        // text stops at the first NUL
        {"\0abc", 4, ""},
    };
    for (const Case& c : cases) {
        struct mosquitto_message m {};
        m.topic = const_cast<char*>("a/b");
        m.payload = const_cast<char*>(c.bytes);
        m.payloadlen = c.length;
        m.qos = 2;
        m.retain = true;
        EXPECT_EQ(PayloadText(&m), c.text) << c.length;
        const ReceivedMessage received = ReceivedMessageOf(&m);
        EXPECT_EQ(received.payload, c.text);
        EXPECT_EQ(received.topic, "a/b");
        EXPECT_EQ(received.qos, 2);
        EXPECT_TRUE(received.retain);
    }
    EXPECT_EQ(PayloadText(nullptr), "");
}

std::vector<std::string> g_logged;
void KeepLine(const char* text) {
    g_logged.push_back(text);
}

// Nothing listens on port 1: every attempt is refused at once. The client
// stays usable after a failed attempt (the library stays initialised), so the
// attempts go on and the record is cleaned up once at the end.
TEST(ConnectRetry, TriesTheGivenAttemptsWithThePauseBetweenAndLogsOnce) {
    MqttClientConfig cfg;
    mosquitto_client_config_init(&cfg);
    cfg.port = 1;
    cfg.quiet = true;
    ASSERT_EQ(mosquitto_client_init(&cfg, "unitTest"), 0);
    int pauses = 0;
    ConnectRetry retry;
    retry.attempts = 3;
    retry.pause = [&] { ++pauses; };
    retry.log = KeepLine;
    g_logged.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(mosquitto_client_connect_retry(&cfg, retry), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gwtest::CountOccurrences(out, "Failure: mosquitto_client_connect\n"), 3) << out;
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(g_logged, std::vector<std::string>{
                            "mosquitto_client_connect failure & number of retries over"});
    EXPECT_TRUE(cfg.lib_initialized);
    mosquitto_client_cleanup(&cfg);
    EXPECT_FALSE(cfg.lib_initialized);
    EXPECT_EQ(cfg.mosq, nullptr);
}

TEST(PublishText, RefusedBeforeTheBrokerAcceptedAndTheLockIsFreeAfter) {
    MqttClientConfig cfg;
    mosquitto_client_config_init(&cfg);
    cfg.quiet = true;
    ASSERT_EQ(mosquitto_client_init(&cfg, "unitTest"), 0);
    EXPECT_EQ(mosquitto_client_publish_text(&cfg, "a/b", "payload", 1), 1);
    EXPECT_EQ(cfg.pub_qos, 1);
    EXPECT_EQ(cfg.topic, "a/b");
    EXPECT_TRUE(cfg.message.empty());
    EXPECT_EQ(cfg.msglen, 0);
    EXPECT_TRUE(cfg.publish_mutex.try_lock());
    cfg.publish_mutex.unlock();
    mosquitto_client_cleanup(&cfg);
}

std::vector<std::string> g_reported;
void KeepReport(const char* what) {
    g_reported.push_back(what);
}

TEST(CallbackFence, NoExceptionLeavesACallback) {
    g_reported.clear();
    bool ran = false;
    CallbackFence(KeepReport, [&] { ran = true; });
    CallbackFence(KeepReport, [] { throw std::runtime_error("bad record"); });
    CallbackFence(KeepReport, [] { throw 7; });
    // A reporter that fails in turn stays inside the fence as well.
    CallbackFence([](const char*) { throw std::runtime_error("log full"); },
                  [] { throw std::runtime_error("bad record"); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_reported, (std::vector<std::string>{"bad record", "unexpected failure"}));
}

}  // namespace
