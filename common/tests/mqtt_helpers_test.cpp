#include "common/mqtt_helpers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A client record for the local port 1, where nothing listens: every
// connect attempt is refused at once.
void QuietClientOnClosedPort(MqttClientConfig* cfg) {
    mosquitto_client_config_init(cfg);
    cfg->port = 1;
    cfg->quiet = true;
}

// The bring-up's steps end at the first that fails, each with its own line;
// nothing after it runs (no client made, no connect tried).
TEST(BringUp, StopsAtTheFirstFailedStepWithItsLine) {
    struct Case {
        const char* name;
        const char* publish_topic;
        const char* subscribe_topic;
        bool check_publish;
        bool mode_in_lines;
        bool success_lines;
        std::vector<std::string> lines;  // in this order
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"wildcard publish topic",
         "a/#",
         "b/c",
         true,
         true,
         true,
         {"Failure: kit_check:CLIENT_PUB\n"},
         {"CLIENT_SUB", "mosquitto_client_init", "mosquitto_client_connect"}},
        {"publish topic not checked",
         "a/#",
         "b/+/#/c",
         false,
         false,
         true,
         {"Failure: kit_check\n"},
         {"CLIENT_PUB", "mosquitto_client_init", "mosquitto_client_connect"}},
        {"no broker",
         "a/b",
         "b/c",
         true,
         true,
         true,
         {"Success: kit_check:CLIENT_PUB\n", "Success: kit_check:CLIENT_SUB\n",
          "Success: mosquitto_client_init\n", "Failure: mosquitto_client_connect\n",
          "Failure: mosquitto_client_connect\n"},
         {"Sleeping for"}},
        {"no broker, quiet",
         "a/b",
         "b/c",
         true,
         false,
         false,
         {"Failure: mosquitto_client_connect\n", "Failure: mosquitto_client_connect\n"},
         {"Success: kit_check", "Success: mosquitto_client_init", "Sleeping for"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MqttClientConfig cfg;
        QuietClientOnClosedPort(&cfg);
        cfg.topic = c.publish_topic;
        cfg.topics = {c.subscribe_topic};
        cfg.topic_count = 1;
        MqttBringUp steps;
        steps.id_base = "unitTest";
        steps.check_label = "kit_check";
        steps.check_publish_topic = c.check_publish;
        steps.mode_in_check_lines = c.mode_in_lines;
        steps.success_lines = c.success_lines;
        steps.retry.attempts = 2;
        steps.settle_seconds = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(mosquitto_client_bring_up(&cfg, steps), -1);
        const std::string out = testing::internal::GetCapturedStdout();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " after " << at << " in:\n" << out;
            at = found + line.size();
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(out.find(text), std::string::npos) << text << " in:\n" << out;
        mosquitto_client_cleanup(&cfg);
    }
}

// A TCP listener on a loopback port: the library's connect (which writes the
// CONNECT packet and does not wait for the answer) succeeds against it.
class Listener {
  public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// The settings of a daemon that sets its client up itself, reports its own
// connect attempts and runs the client's loop itself.
TEST(BringUp, PrepareReportsAndOwnLoop) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    struct Case {
        const char* name;
        int prepare_rc;
        int attempts;          // 0: until connected
        int refused_attempts;  // attempts on the closed port before the listener's
        bool may_fail;
        int rc;
        size_t reports;  // results taken by the report; the last is 0 when connected
        bool connected;
    };
    const Case cases[] = {
        {"prepare refuses", 1, 2, 2, false, -1, 0, false},
        {"connect may fail", 0, 1, 1, true, 0, 1, false},
        {"connect must not fail", 0, 1, 1, false, -1, 1, false},
        {"until connected", 0, 0, 3, false, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MqttClientConfig cfg;
        QuietClientOnClosedPort(&cfg);
        MqttBringUp steps;
        steps.id_base = "unitTest";
        steps.success_lines = false;
        int prepared = 0;
        steps.prepare = [&](MqttClientConfig*) {
            ++prepared;
            return c.prepare_rc;
        };
        std::vector<int> reports;
        steps.retry.attempts = c.attempts;
        steps.retry.report = [&](int rc) { reports.push_back(rc); };
        int pauses = 0;
        steps.retry.pause = [&] {
            if (++pauses == c.refused_attempts)
                cfg.port = listener.port();
        };
        steps.connect_may_fail = c.may_fail;
        steps.own_loop = true;
        testing::internal::CaptureStdout();
        EXPECT_EQ(mosquitto_client_bring_up(&cfg, steps), c.rc);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(prepared, 1);
        ASSERT_EQ(reports.size(), c.reports);
        for (size_t i = 0; i < reports.size(); ++i) {
            // The library's own code of each refused attempt, 0 once connected.
            const bool last_connected = c.connected && i + 1 == reports.size();
            EXPECT_EQ(reports[i], last_connected ? MOSQ_ERR_SUCCESS : MOSQ_ERR_ERRNO) << i;
        }
        EXPECT_EQ(out.find("mosquitto_client_connect"), std::string::npos) << out;
        EXPECT_EQ(out.find("client_connect WAITING"), std::string::npos) << out;
        EXPECT_FALSE(cfg.network_thread_started.load());
        mosquitto_client_cleanup(&cfg);
    }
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

// The result lines of a refused publish carry the daemon's attempt number
// (a client the broker never accepted refuses every publish).
TEST(PublishReported, PrintsTheResultWithTheAttemptNumber) {
    for (const int attempt : {1, 3}) {
        MqttClientConfig cfg;
        mosquitto_client_config_init(&cfg);
        cfg.quiet = true;
        ASSERT_EQ(mosquitto_client_init(&cfg, "unitTest"), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(mosquitto_client_publish_reported(&cfg, "a/b", "payload", attempt), 1);
        EXPECT_EQ(
            testing::internal::GetCapturedStdout(),
            "Failure: mosquitto_client_publish\nretrying - " + std::to_string(attempt) + " time\n");
        mosquitto_client_cleanup(&cfg);
    }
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
