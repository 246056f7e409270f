// An MQTT client on libmosquitto for tests: it records every message that
// arrives on its subscriptions and publishes on demand, waiting for each step
// to complete so a test never races its own client.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait.h"

struct mosquitto;
struct mosquitto_message;

namespace gwtest {

struct MqttMessage {
    std::string topic;
    std::string payload;  // raw bytes (may hold NULs)
    int qos = 0;
    bool retain = false;
};

class MqttCapture {
  public:
    // `client_id` empty: a unique id "gwtest-<pid>-<n>" is made.
    explicit MqttCapture(std::string host = "127.0.0.1", int port = 1883,
                         std::string client_id = "");
    ~MqttCapture();  // disconnects and stops the network thread
    MqttCapture(const MqttCapture&) = delete;
    MqttCapture& operator=(const MqttCapture&) = delete;

    // Connects (clean session, keepalive 10 s), starts the network thread and
    // waits for the CONNACK. The client reconnects on its own after the broker
    // goes away and subscribes to every earlier subscription again.
    bool Connect(milliseconds timeout = kMustCome);
    bool Connected() const;
    // Waits until the client is connected again (after a broker restart) and
    // its subscriptions are acknowledged.
    bool WaitConnected(milliseconds timeout = kMustCome);

    // Subscribes to a topic filter (wildcards + and # allowed) and waits for
    // the SUBACK.
    bool Subscribe(const std::string& filter, int qos = 0, milliseconds timeout = kMustCome);

    // Publishes and waits until the broker has taken it (QoS 0: written to the
    // socket; QoS 1/2: the handshake completed).
    bool Publish(const std::string& topic, const std::string& payload, int qos = 0,
                 bool retain = false, milliseconds timeout = kMustCome);

    // Waits for the next message matching `filter` (MQTT wildcard rules) that
    // an earlier WaitFor has not returned yet, oldest first; it is marked as
    // returned. std::nullopt at the bound. A wait for a message that must
    // come takes the default bound. Waiting out a shorter one is no proof that
    // none comes: an absence is checked behind a barrier (an answer the
    // daemon gives to a later input, or Sync).
    std::optional<MqttMessage> WaitFor(const std::string& filter, milliseconds timeout = kMustCome);

    // Like WaitFor, but only a message for which `pred` holds counts (others
    // stay available to later calls).
    std::optional<MqttMessage> WaitForMatch(const std::string& filter,
                                            const std::function<bool(const MqttMessage&)>& pred,
                                            milliseconds timeout = kMustCome);

    // Waits until at least `count` messages matching `filter` have arrived in
    // total (whether or not WaitFor returned them).
    bool WaitForCount(const std::string& filter, size_t count, milliseconds timeout = kMustCome);

    // A barrier on this client's own connection: publishes a probe on a topic
    // of this client alone and waits until the broker has routed it back.
    // Everything the broker had routed to this client before (retained
    // messages of a new subscription among it) has arrived by then, so an
    // absence can be checked at once afterwards. The probes are not recorded.
    bool Sync(milliseconds timeout = kMustCome);

    // All messages received so far that match `filter`, in arrival order.
    std::vector<MqttMessage> Messages(const std::string& filter = "#") const;
    size_t Count(const std::string& filter = "#") const;

    // Forgets every message received so far.
    void Clear();

  private:
    struct Entry {
        MqttMessage msg;
        bool taken = false;
    };
    static void OnConnect(struct mosquitto*, void* self, int rc);
    static void OnDisconnect(struct mosquitto*, void* self, int rc);
    static void OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* m);
    static void OnPublish(struct mosquitto*, void* self, int mid);
    static void OnSubscribe(struct mosquitto*, void* self, int mid, int count, const int* granted);

    std::string host_;
    int port_;
    std::string client_id_;
    struct mosquitto* mosq_ = nullptr;
    bool loop_started_ = false;

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable cond_;
    bool connected_ = false;
    uint64_t connect_count_ = 0;
    std::vector<std::pair<std::string, int>> subscriptions_;
    std::vector<int> resubscribe_mids_;      // sent by the last OnConnect
    std::vector<int> acked_subscribe_mids_;  // SUBACK seen
    std::vector<int> completed_publish_mids_;
    std::vector<Entry> messages_;
    std::string sync_topic_;  // set by the first Sync
    uint64_t syncs_sent_ = 0;
    uint64_t syncs_back_ = 0;
};

// MQTT topic filter match ("a/+/c", "a/#").
bool TopicMatches(const std::string& filter, const std::string& topic);

}  // namespace gwtest
