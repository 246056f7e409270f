#include "command_processor/publish_link.h"

#include <cstdio>

#include "common/callback_fence.h"

namespace gw::command {

namespace {

void ReportLinkFailure(const char* what) {
    std::fprintf(stderr, "Error: MQTT callback failed: %s\n", what);
}

}  // namespace

PublishLink* PublishLink::Of(void* obj) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    return cfg != nullptr ? static_cast<PublishLink*>(cfg->app_data) : nullptr;
}

int PublishLink::BringUp(const MqttClientConfig& like, const char* id_base,
                         const ConnectRetry& retry, std::chrono::milliseconds bound) {
    mosquitto_client_config_init(&client_, kClientDefaultsMeterPoller);
    client_.host = like.host;
    client_.port = like.port;
    client_.keepalive = like.keepalive;
    client_.protocol_version = like.protocol_version;
    client_.qos = 1;
    client_.pub_qos = 1;
    client_.clean_session = true;
    // Messages published while a command waits are not held back by a window:
    // the broker acknowledges them as they come.
    client_.max_inflight = 65535;
    client_.app_data = this;
    MqttBringUp steps;
    steps.id_base = id_base;
    steps.check_publish_topic = false;  // no subscriptions, no fixed topic
    steps.success_lines = false;
    steps.after_init = [](MqttClientConfig* cfg) {
        // In place of the wrapper's connect callback, which subscribes and
        // prints the command connection's lines.
        mosquitto_connect_callback_set(cfg->mosq, OnConnect);
        mosquitto_disconnect_callback_set(cfg->mosq, OnDisconnect);
        mosquitto_publish_callback_set(cfg->mosq, OnPublish);
    };
    steps.retry = retry;
    if (mosquitto_client_bring_up(&client_, steps) != 0) {
        return -1;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, bound, [&] { return connected_; })) {
        std::printf("Failure: publishing connection not accepted by the broker\n");
        return -1;
    }
    return 0;
}

int PublishLink::Publish(const std::string& topic, const std::string& payload) {
    // Held across the publish: the acknowledgement, which may come on the
    // network thread before the library returns, finds the message pending.
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t number = ++published_;
    const int rc = mosquitto_client_publish_reported(&client_, topic, payload);
    if (rc == 0) {
        pending_[client_.mid] = number;
    } else if (!connected_) {
        last_lost_ = number;
    }
    return rc;
}

uint64_t PublishLink::Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_;
}

bool PublishLink::WaitAcknowledged(uint64_t mark, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, bound, [&] {
        if (last_lost_ > mark) {
            return true;  // the predicate ends the wait; the result says lost
        }
        for (const auto& [mid, number] : pending_) {
            if (number > mark) {
                return false;
            }
        }
        return true;
    }) && last_lost_ <= mark;
}

void PublishLink::OnConnect(struct mosquitto* /*mosq*/, void* obj, int rc) {
    CallbackFence(ReportLinkFailure, [&] {
        PublishLink* link = Of(obj);
        if (link == nullptr) {
            return;
        }
        if (rc != 0) {
            std::fprintf(stderr, "%s\n", mosquitto_connack_string(rc));
            return;
        }
        link->client_.status = STATUS_CONNACK_RECVD;
        std::lock_guard<std::mutex> lock(link->mutex_);
        link->connected_ = true;
        link->changed_.notify_all();
    });
}

void PublishLink::OnDisconnect(struct mosquitto* /*mosq*/, void* obj, int /*rc*/) {
    CallbackFence(ReportLinkFailure, [&] {
        PublishLink* link = Of(obj);
        if (link == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(link->mutex_);
        link->connected_ = false;
    });
}

void PublishLink::OnPublish(struct mosquitto* /*mosq*/, void* obj, int mid) {
    CallbackFence(ReportLinkFailure, [&] {
        PublishLink* link = Of(obj);
        if (link == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(link->mutex_);
        link->pending_.erase(mid);
        link->changed_.notify_all();
    });
}

}  // namespace gw::command
