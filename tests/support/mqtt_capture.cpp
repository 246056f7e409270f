/*
 * Wraps a libmosquitto client whose network thread reports through static callbacks; each gets the
 * object back from `obj`, and those that change shared state do so under mutex_ and then wake
 * cond_. The calling thread starts an operation and waits on cond_ until a predicate over that
 * state holds or the timeout passes. Subscriptions and publishes are paired with their
 * acknowledgements by message id, and received messages stay in messages_ with a taken flag.
 * Connect() starts the network thread, so nothing completes before it has been called.
 */
#include "tests/support/mqtt_capture.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace gwtest {
namespace {

// The library's initialisation is process-wide, so the first client runs it on behalf of all.
std::once_flag g_lib_init;
std::atomic<unsigned> g_client_seq{0};

bool Contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

bool TopicMatches(const std::string& filter, const std::string& topic) {
    bool result = false;
    // A filter the library rejects counts as no match.
    if (mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &result) != MOSQ_ERR_SUCCESS)
        return false;
    return result;
}

MqttCapture::MqttCapture(std::string host, int port, std::string client_id)
    : host_(std::move(host)), port_(port), client_id_(std::move(client_id)) {
    std::call_once(g_lib_init, [] { mosquitto_lib_init(); });
    // The pid separates test processes running side by side, the counter the clients within one.
    // Ids must differ because a broker drops the older connection when a second one arrives with
    // the same id.
    if (client_id_.empty())
        client_id_ = "gwtest-" + std::to_string(::getpid()) + "-" + std::to_string(g_client_seq++);
    // `true` asks for a clean session. `this` comes back as `obj` in the callbacks, so the object
    // must keep its address; the deleted copy operations see to that.
    mosq_ = mosquitto_new(client_id_.c_str(), true, this);
    if (mosq_ == nullptr)
        return;
    mosquitto_connect_callback_set(mosq_, &MqttCapture::OnConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttCapture::OnDisconnect);
    mosquitto_message_callback_set(mosq_, &MqttCapture::OnMessage);
    mosquitto_publish_callback_set(mosq_, &MqttCapture::OnPublish);
    mosquitto_subscribe_callback_set(mosq_, &MqttCapture::OnSubscribe);
    // Come back quickly after a broker restart.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
}

MqttCapture::~MqttCapture() {
    if (mosq_ == nullptr)
        return;
    if (loop_started_) {
        // The requested disconnect ends the network loop, which lets loop_stop join the thread
        // without force. Only then may the handle go, as the callbacks use both it and this
        // object.
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
    }
    mosquitto_destroy(mosq_);
}

bool MqttCapture::Connect(milliseconds timeout) {
    if (mosq_ == nullptr)
        return false;
    // A further Connect() skips the start and just waits, so it can follow one that timed out.
    if (!loop_started_) {
        // The network thread keeps trying even when the broker is not up yet.
        const int rc = mosquitto_connect_async(mosq_, host_.c_str(), port_, 10);
        // MOSQ_ERR_ERRNO is a system error such as a refused connection, which the network thread
        // retries; other errors end the attempt.
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO)
            return false;
        if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS)
            return false;
        loop_started_ = true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return connected_; });
}

bool MqttCapture::Connected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_;
}

bool MqttCapture::WaitConnected(milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] {
        // OnConnect stores the new ids and connected_ in one locked step, so this never sees a new
        // connection with the ids of the former one. With ids 7 and 8 sent and only 7 acknowledged
        // the wait goes on; with no subscriptions the connection alone is enough.
        if (!connected_)
            return false;
        for (int mid : resubscribe_mids_)
            if (!Contains(acked_subscribe_mids_, mid))
                return false;
        return true;
    });
}

bool MqttCapture::Subscribe(const std::string& filter, int qos, milliseconds timeout) {
    if (mosq_ == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the request goes out, so a reconnection in between still renews it. The
        // entry stays when the call fails or times out.
        subscriptions_.emplace_back(filter, qos);
    }
    // libmosquitto is called without holding mutex_: its network thread takes
    // mutex_ inside the callbacks.
    int mid = 0;
    if (mosquitto_subscribe(mosq_, &mid, filter.c_str(), qos) != MOSQ_ERR_SUCCESS)
        return false;
    // The SUBACK may come before this wait begins. Its id is in the list by then and the predicate
    // is tested before sleeping, so nothing is missed.
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return Contains(acked_subscribe_mids_, mid); });
}

bool MqttCapture::Publish(const std::string& topic, const std::string& payload, int qos,
                          bool retain, milliseconds timeout) {
    if (mosq_ == nullptr)
        return false;
    int mid = 0;
    if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), qos, retain) != MOSQ_ERR_SUCCESS)
        return false;
    // A timeout does not withdraw the message: it may still reach the broker after false was
    // returned.
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return Contains(completed_publish_mids_, mid); });
}

std::optional<MqttMessage> MqttCapture::WaitFor(const std::string& filter, milliseconds timeout) {
    return WaitForMatch(
        filter, [](const MqttMessage&) { return true; }, timeout);
}

std::optional<MqttMessage> MqttCapture::WaitForMatch(
    const std::string& filter, const std::function<bool(const MqttMessage&)>& pred,
    milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    Entry* found = nullptr;
    // Each wake-up scans again from the oldest entry, so `pred` can see the same message several
    // times. It runs with mutex_ held and must not call back into this object.
    cond_.wait_for(lock, timeout, [&] {
        for (auto& e : messages_) {
            if (!e.taken && TopicMatches(filter, e.msg.topic) && pred(e.msg)) {
                found = &e;
                return true;
            }
        }
        return false;
    });
    if (found == nullptr)
        return std::nullopt;
    // The lock has been held since the predicate set `found`, so no push_back can have moved the
    // entry. The caller gets a copy.
    found->taken = true;
    return found->msg;
}

bool MqttCapture::WaitForCount(const std::string& filter, size_t count, milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] {
        // Counted afresh on each wake-up, so a Clear() during the wait takes the earlier messages
        // out of the total.
        size_t n = 0;
        for (const auto& e : messages_)
            if (TopicMatches(filter, e.msg.topic))
                ++n;
        return n >= count;
    });
}

std::vector<MqttMessage> MqttCapture::Messages(const std::string& filter) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MqttMessage> out;
    for (const auto& e : messages_)
        if (TopicMatches(filter, e.msg.topic))
            out.push_back(e.msg);
    return out;
}

size_t MqttCapture::Count(const std::string& filter) const {
    return Messages(filter).size();
}

bool MqttCapture::Sync(milliseconds timeout) {
    if (mosq_ == nullptr)
        return false;
    std::string topic;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        topic = sync_topic_;
    }
    if (topic.empty()) {
        // QoS 2 both ways: the probe queues behind every QoS 1 and 2 message
        // the broker already holds for this client.
        const std::string own = "gwtest/sync/" + client_id_;
        if (!Subscribe(own, 2, timeout))
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        // Set only after the SUBACK, so that a failed first attempt is repeated by the next
        // Sync().
        sync_topic_ = topic = own;
    }
    uint64_t wanted = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each probe has its own number: if probe 1 timed out, the next call waits for 2 and a
        // late 1 does not satisfy it.
        wanted = ++syncs_sent_;
    }
    if (!Publish(topic, std::to_string(wanted), 2, false, timeout))
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return syncs_back_ >= wanted; });
}

void MqttCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Subscriptions, message ids and probe numbers are kept, so the connection goes on as before.
    messages_.clear();
}

void MqttCapture::OnConnect(struct mosquitto* mosq, void* obj, int rc) {
    auto* self = static_cast<MqttCapture*>(obj);
    // A refused connection leaves connected_ false, and waiting callers go on until their timeout.
    if (rc != 0)
        return;
    std::vector<std::pair<std::string, int>> subs;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        subs = self->subscriptions_;
    }
    // Subscribe again after every (re)connection: the session is clean.
    // SUBACKs are handled on this same thread, after this callback returns.
    std::vector<int> mids;
    for (const auto& [filter, qos] : subs) {
        int mid = 0;
        if (mosquitto_subscribe(mosq, &mid, filter.c_str(), qos) == MOSQ_ERR_SUCCESS)
            mids.push_back(mid);
    }
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Replaced, not extended: an id of a lost connection whose SUBACK never came would keep
        // WaitConnected() from succeeding.
        self->resubscribe_mids_ = std::move(mids);
        self->connected_ = true;
        ++self->connect_count_;
    }
    self->cond_.notify_all();
}

void MqttCapture::OnDisconnect(struct mosquitto*, void* obj, int) {
    auto* self = static_cast<MqttCapture*>(obj);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->connected_ = false;
    }
    self->cond_.notify_all();
}

void MqttCapture::OnMessage(struct mosquitto*, void* obj, const struct mosquitto_message* m) {
    auto* self = static_cast<MqttCapture*>(obj);
    Entry e;
    e.msg.topic = m->topic ? m->topic : "";
    // The library owns the message only for the length of this callback, so its data is copied.
    // The explicit length keeps NUL bytes, and an empty payload leaves the string empty.
    if (m->payload != nullptr && m->payloadlen > 0)
        e.msg.payload.assign(static_cast<const char*>(m->payload),
                             static_cast<size_t>(m->payloadlen));
    e.msg.qos = m->qos;
    e.msg.retain = m->retain;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Probes are diverted before they reach messages_. The maximum keeps the number from
        // falling: a 1 that arrives after a 2 changes nothing.
        if (!self->sync_topic_.empty() && e.msg.topic == self->sync_topic_) {
            self->syncs_back_ = std::max<uint64_t>(
                self->syncs_back_, std::strtoull(e.msg.payload.c_str(), nullptr, 10));
        } else {
            self->messages_.push_back(std::move(e));
        }
    }
    self->cond_.notify_all();
}

void MqttCapture::OnPublish(struct mosquitto*, void* obj, int mid) {
    auto* self = static_cast<MqttCapture*>(obj);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->completed_publish_mids_.push_back(mid);
    }
    self->cond_.notify_all();
}

void MqttCapture::OnSubscribe(struct mosquitto*, void* obj, int mid, int, const int*) {
    auto* self = static_cast<MqttCapture*>(obj);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Serves both Subscribe(), which looks for its own id, and WaitConnected(), which looks
        // for those OnConnect sent.
        self->acked_subscribe_mids_.push_back(mid);
    }
    self->cond_.notify_all();
}

}  // namespace gwtest
