// The local MQTT client wrapper against a real broker: publish refused before
// the broker accepted the connection, subscriptions renewed after a broker
// restart, an empty subscribe slot skipped.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "common/mqtt_client.h"
#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

struct Received {
    std::mutex mutex;
    std::vector<std::string> topics;
    bool Has(const std::string& topic) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(topics.begin(), topics.end(), topic) != topics.end();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        topics.clear();
    }
};

void OnMessage(struct mosquitto* /*mosq*/, void* obj, const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (mosquitto_client_message_prologue(cfg, message) != 1) {
        return;
    }
    auto* received = static_cast<Received*>(cfg->app_data);
    std::lock_guard<std::mutex> lock(received->mutex);
    received->topics.push_back(cfg->message_broker.topic);
}

class MqttClientIt : public ::testing::Test {
  protected:
    void TearDown() override { mosquitto_client_cleanup(&cfg); }

    void BringUp(const std::vector<std::string>& topics) {
        Prepare(topics);
        ASSERT_EQ(mosquitto_client_connect(&cfg), 0);
    }

    void Prepare(const std::vector<std::string>& topics) {
        mosquitto_client_config_init(&cfg);
        cfg.topics = topics;
        cfg.topic_count = static_cast<int>(topics.size());
        cfg.on_message = OnMessage;
        cfg.app_data = &received;
        ASSERT_EQ(mosquitto_client_topic_check(&cfg, CLIENT_SUB), 0);
        ASSERT_EQ(mosquitto_client_init(&cfg, "itCommon"), 0);
    }

    // Publishes on `topic` until the client under test has received a message
    // there (its subscription may still be on the way).
    bool Delivers(const std::string& topic) {
        return WaitUntil([&] {
            if (received.Has(topic)) {
                return true;
            }
            cap.Publish(topic, "probe", 1);
            return WaitUntil([&] { return received.Has(topic); }, 300ms);
        });
    }

    int Publish(const std::string& topic, const std::string& payload) {
        cfg.topic = topic;
        cfg.message = payload;
        cfg.msglen = static_cast<int>(payload.size());
        return mosquitto_client_publish(&cfg);
    }

    Broker broker;
    MqttCapture cap;
    Received received;
    MqttClientConfig cfg;
};

TEST_F(MqttClientIt, PublishIsRefusedUntilTheBrokerAcceptsTheConnection) {
    std::string error;
    ASSERT_TRUE(EnterPrivateNetworkNamespace(&error)) << error;
    // A listener that takes the TCP connection but never answers the CONNECT.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    const int one = 1;
    setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(1883);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);

    BringUp({"t/a"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Publish("t/out", "early"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("mosquitto_client_publish: cfg->status != STATUS_CONNACK_RECVD"),
              std::string::npos);
    EXPECT_EQ(cfg.status.load(), 0);

    // The real broker comes up; the network thread reconnects and is accepted.
    close(silent);
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitUntil([&] { return cfg.status.load() == STATUS_CONNACK_RECVD; }));
    ASSERT_TRUE(cap.Connect());
    ASSERT_TRUE(cap.Subscribe("t/out", 1));
    ASSERT_EQ(Publish("t/out", "late"), 0);
    auto late = cap.WaitFor("t/out");
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->payload, "late") << "the refused message was never queued";
}

TEST_F(MqttClientIt, ConnectFailsWithoutABrokerAndALaterAttemptSucceeds) {
    std::string error;
    ASSERT_TRUE(EnterPrivateNetworkNamespace(&error)) << error;
    Prepare({"t/a"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(mosquitto_client_connect(&cfg), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Connection refused"), std::string::npos) << err;
    EXPECT_NE(err.find("Broker 127.0.0.1 port 1883 could not be reached"), std::string::npos)
        << err;

    // The daemons try again after a pause: the same client connects then.
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(cap.Connect());
    ASSERT_EQ(mosquitto_client_connect(&cfg), 0);
    EXPECT_TRUE(WaitUntil([&] { return cfg.status.load() == STATUS_CONNACK_RECVD; }));
    EXPECT_TRUE(Delivers("t/a"));
}

TEST(MqttClientRefusedIt, ABrokerThatRefusesTheConnectionLeavesTheStatusAtZero) {
    Broker::Options options;
    options.extra_config = "allow_anonymous false\n";
    Broker strict(options);
    ASSERT_TRUE(strict.Start());
    MqttClientConfig cfg;
    mosquitto_client_config_init(&cfg);
    ASSERT_EQ(mosquitto_client_init(&cfg, "itCommon"), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(mosquitto_client_connect(&cfg), 0) << "the network layer accepts the connect";
    // The broker answers with a refusal: its text is printed, the status stays 0.
    // The network thread tries again only after it has handled the refusal, so a
    // second refusal in the broker's log means the first one reached the client.
    auto refusals = [&] {
        const std::string log = strict.Log();
        size_t count = 0;
        for (size_t at = log.find("not authorised"); at != std::string::npos;
             at = log.find("not authorised", at + 1)) {
            ++count;
        }
        return count;
    };
    const bool refused = WaitUntil([&] { return refusals() >= 2; });
    // The client's own view: a refused connection is not a connection.
    const int status_after_refusal = cfg.status.load();
    cfg.topic = "t/out";
    cfg.message = "x";
    cfg.msglen = 1;
    testing::internal::CaptureStdout();
    const int published = mosquitto_client_publish(&cfg);
    testing::internal::GetCapturedStdout();
    mosquitto_client_cleanup(&cfg);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused) << strict.Log();
    EXPECT_NE(err.find("Connection Refused: not authorised."), std::string::npos) << err;
    EXPECT_EQ(published, 1);
    EXPECT_NE(status_after_refusal, STATUS_CONNACK_RECVD);
    EXPECT_EQ(status_after_refusal, 0);
}

TEST_F(MqttClientIt, EveryTopicIsSubscribedAgainAfterTheBrokerRestarts) {
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(cap.Connect());
    BringUp({"t/a", "t/b/+", "t/c/#"});
    for (const char* topic : {"t/a", "t/b/x", "t/c/y/z"}) {
        EXPECT_TRUE(Delivers(topic)) << topic;
    }

    ASSERT_TRUE(broker.Restart());
    ASSERT_TRUE(cap.WaitConnected());
    received.Clear();
    for (const char* topic : {"t/a", "t/b/x", "t/c/y/z"}) {
        EXPECT_TRUE(Delivers(topic)) << topic << " after the restart";
    }
    EXPECT_EQ(cfg.status.load(), STATUS_CONNACK_RECVD);
}

TEST_F(MqttClientIt, AnEmptySubscribeSlotIsSkippedAndTheOthersStillReceive) {
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(cap.Connect());
    testing::internal::CaptureStdout();
    BringUp({"t/a", "", "t/c"});
    const bool a = Delivers("t/a");
    const bool c = Delivers("t/c");
    // Still on its first connection: the broker never dropped the client.
    ASSERT_EQ(Publish("t/out", "x"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a);
    EXPECT_TRUE(c);
    EXPECT_NE(out.find("Skipping empty subscribe topic in slot 2"), std::string::npos);
    size_t connects = 0;
    for (size_t at = out.find("Connect Success:"); at != std::string::npos;
         at = out.find("Connect Success:", at + 1)) {
        ++connects;
    }
    EXPECT_EQ(connects, 1u);
    EXPECT_EQ(broker.Log().find("Empty subscription"), std::string::npos) << broker.Log();
}

}  // namespace
