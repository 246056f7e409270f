/*
 * Records MQTT messages with their arrival times through a libmosquitto client whose network loop
 * runs in a background thread. Start sets the callbacks, connects and waits for a subscription
 * acknowledgement; OnMessage then appends to seen_ in the loop's thread while callers read copies.
 * mutex_ covers the list, the subscribed flag and the probe counters that both sides share. Sync
 * sends numbered probes over the same connection, and OnMessage keeps them out of the record. Stop
 * ends the thread before it frees the client.
 */
#include "tests/soak/soak_recorder.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace soak {

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Recorder::Recorder(std::string host, int port, std::string client_id,
                   std::vector<std::string> filters)
    : host_(std::move(host)),
      port_(port),
      client_id_(std::move(client_id)),
      filters_(std::move(filters)),
      start_(SteadySeconds()) {}

Recorder::~Recorder() {
    Stop();
}

double Recorder::Now() const {
    return SteadySeconds() - start_;
}

bool Recorder::Start() {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(client_id_.c_str(), false, this);
    if (mosq_ == nullptr)
        return false;
    // The callbacks are set before the connection is made, so the first connect acknowledgement
    // already reaches OnConnect, which does the subscribing.
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_subscribe_callback_set(mosq_, OnSubscribe);
    mosquitto_message_callback_set(mosq_, OnMessage);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_max_inflight_messages_set(mosq_, 0);
    if (mosquitto_connect(mosq_, host_.c_str(), port_, 10) != MOSQ_ERR_SUCCESS)
        return false;
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS)
        return false;
    // The acknowledgement arrives in the loop's thread, so it is polled for: 300 rounds of 20 ms,
    // about 6 seconds at most.
    for (int i = 0; i < 300 && !Subscribed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Subscribed();
}

void Recorder::Stop() {
    if (mosq_ == nullptr)
        return;
    mosquitto_disconnect(mosq_);
    // Joins the loop's thread, so no callback can still be using the client when it is destroyed.
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
    mosq_ = nullptr;
}

bool Recorder::Subscribed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return subscribed_;
}

std::vector<Seen> Recorder::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

size_t Recorder::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.size();
}

bool Recorder::Sync(double timeout_s) {
    if (mosq_ == nullptr)
        return false;
    unsigned probe = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        probe = ++syncs_sent_;
    }
    const std::string payload = std::to_string(probe);
    if (mosquitto_publish(mosq_, nullptr, SyncTopic().c_str(), static_cast<int>(payload.size()),
                          payload.data(), 1, false) != MOSQ_ERR_SUCCESS)
        return false;
    const double until = Now() + timeout_s;
    while (Now() < until) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // OnMessage keeps the highest number returned: a late probe 2 does not end the wait
            // for probe 3, but probe 4 would.
            if (syncs_back_ >= probe)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Recorder::OnConnect(struct mosquitto* mosq, void* self, int rc) {
    auto* r = static_cast<Recorder*>(self);
    if (rc != 0)
        return;
    // A persistent session keeps its subscriptions; subscribing again on
    // every connection also covers a broker that lost them.
    for (const std::string& f : r->filters_)
        mosquitto_subscribe(mosq, nullptr, f.c_str(), 2);
    mosquitto_subscribe(mosq, nullptr, r->SyncTopic().c_str(), 2);
}

void Recorder::OnSubscribe(struct mosquitto*, void* self, int, int, const int*) {
    auto* r = static_cast<Recorder*>(self);
    std::lock_guard<std::mutex> lock(r->mutex_);
    r->subscribed_ = true;
}

void Recorder::OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* m) {
    auto* r = static_cast<Recorder*>(self);
    if (m->topic != nullptr && r->SyncTopic() == m->topic) {
        // MQTT payloads have a length but no promised terminator, so the bytes are copied into a
        // string for strtoul. An empty payload parses as 0 and leaves the maximum unchanged.
        const std::string probe(static_cast<const char*>(m->payload),
                                m->payload != nullptr ? static_cast<size_t>(m->payloadlen) : 0);
        std::lock_guard<std::mutex> lock(r->mutex_);
        r->syncs_back_ =
            std::max(r->syncs_back_, static_cast<unsigned>(strtoul(probe.c_str(), nullptr, 10)));
        return;
    }
    Seen s;
    // Stamped before the lock is taken, so waiting for a reader does not shift the arrival time.
    s.at = r->Now();
    s.topic = m->topic != nullptr ? m->topic : "";
    if (m->payload != nullptr && m->payloadlen > 0)
        s.payload.assign(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen));
    std::lock_guard<std::mutex> lock(r->mutex_);
    r->seen_.push_back(std::move(s));
}

}  // namespace soak
