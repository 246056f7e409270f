// A recording MQTT client for the soak: every message on its filters, with
// the moment it arrived. On the local broker it keeps a persistent session
// (a fixed client id, clean session off, QoS 2 subscriptions), so what is
// published while it reconnects after a broker restart waits for it like
// the collector's records do; what it saw is what was published.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace soak {

struct Seen {
    double at = 0;  // seconds since the recorder was made
    std::string topic;
    std::string payload;
};

class Recorder {
  public:
    Recorder(std::string host, int port, std::string client_id, std::vector<std::string> filters);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Connects and subscribes; false when the first connection is refused.
    bool Start();
    void Stop();
    bool Subscribed() const;

    // A barrier: publishes a probe on a topic of the recorder's own and waits
    // (up to `timeout_s`) until it comes back. The broker hands a subscriber
    // its messages in the order it took them, so everything it had taken
    // for the recorder before has arrived by then. Probes are not recorded.
    bool Sync(double timeout_s);

    // Everything seen so far, in arrival order.
    std::vector<Seen> Messages() const;
    size_t Count() const;
    double Now() const;

  private:
    static void OnConnect(struct mosquitto*, void* self, int rc);
    static void OnSubscribe(struct mosquitto*, void* self, int mid, int count, const int* granted);
    static void OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* m);

    std::string host_;
    int port_;
    std::string client_id_;
    std::vector<std::string> filters_;
    struct mosquitto* mosq_ = nullptr;
    double start_ = 0;

    std::string SyncTopic() const { return "soak/sync/" + client_id_; }

    mutable std::mutex mutex_;  // guards the four below
    std::vector<Seen> seen_;
    bool subscribed_ = false;
    unsigned syncs_sent_ = 0;
    unsigned syncs_back_ = 0;  // the newest probe that came back
};

}  // namespace soak
