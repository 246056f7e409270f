/*
 * Connects a mosquitto client whose received messages go to a worker, and publishes text through
 * such a client. Initialization fills the config, checks the topics, creates the client and
 * connects, returning -1 at the first step that fails. The callback later finds the worker through
 * the config's app_data, so config and worker must both outlive the client.
 */
#include "kits/poller_mqtt.h"

#include <cstdio>

#include "common/callback_fence.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"

namespace {

// A null writer falls back to WriteLogLine, so callers may pass no log at all.
void Log(LogLineWriter log, const std::string& text) {
    (log != nullptr ? log : WriteLogLine)(text.c_str());
}

void ReportMessageFailure(const char* what) {
    std::printf("Message not handled: %s\n", what);
}

// The work runs inside CallbackFence because an exception must not unwind through mosquitto's C
// frames.
void on_message_callback(struct mosquitto*, void* obj, const struct mosquitto_message* message) {
    CallbackFence(ReportMessageFailure, [&] {
        auto* cfg = static_cast<MqttClientConfig*>(obj);
        std::puts("on_message_callback:");
        if (mosquitto_client_message_prologue(cfg, message) != 1)
            return;
        // The cast is valid only because initialization stores a MessageWorker pointer in
        // app_data; both places must name the same type.
        static_cast<MessageWorker*>(cfg->app_data)->Push(ReceivedMessageOf(&cfg->message_broker));
    });
}

}  // namespace

int PollerMosquittoInitialization(MqttClientConfig& cfg, const std::vector<std::string>& topics,
                                  MessageWorker& worker, const PollerClientParams& params) {
    mosquitto_client_config_init(&cfg, kClientDefaultsMeterPoller);
    cfg.host = "127.0.0.1";
    cfg.debug = false;
    // Clearing first keeps a repeated initialization from adding to the old topics, which would
    // leave the list longer than topic_count.
    cfg.topics.clear();
    for (const std::string& topic : topics) {
        cfg.topics.push_back(topic);
        std::printf("\n\n ****************** Topic = %s***************\n\n", topic.c_str());
    }
    cfg.topic_count = static_cast<int>(topics.size());
    cfg.on_message = on_message_callback;
    cfg.app_data = &worker;
    if (mosquitto_client_topic_check(&cfg, CLIENT_PUB) != 0) {
        std::puts("Failure: mosquitto_client_topic_check:CLIENT_PUB");
        return -1;
    }
    std::puts("Success: mosquitto_client_topic_check:CLIENT_PUB");
    if (mosquitto_client_topic_check(&cfg, CLIENT_SUB) != 0) {
        std::puts("Failure: mosquitto_client_topic_check:CLIENT_SUB");
        return -1;
    }
    std::puts("Success: mosquitto_client_topic_check:CLIENT_SUB");
    if (mosquitto_client_init(&cfg, params.id_base) != 0) {
        std::puts("Failure: mosquitto_client_init");
        return -1;
    }
    std::puts("Success: mosquitto_client_init");
    ConnectRetry retry;
    retry.attempts = params.connect_attempts;
    retry.pause = [] { SleepInSecond(5); };
    retry.log = params.log != nullptr ? params.log : WriteLogLine;
    if (mosquitto_client_connect_retry(&cfg, retry) != 0)
        return -1;
    // A successful call therefore blocks for at least five seconds, even when the first connection
    // attempt works.
    std::puts("Sleeping for 5 Sec...");
    SleepInSecond(5);
    return 0;
}

int MqttPublishAndLog(MqttClientConfig& cfg, int32_t qos, const std::string& topic,
                      const std::string& payload, LogLineWriter log) {
    if (mosquitto_client_publish_text(&cfg, topic, payload, qos) != 0) {
        std::puts("Failure: mosquitto_client_publish");
        std::puts("Failure: mosquitto_client_publish");
        Log(log, "mosquitto_client_publish failure");
        return -1;
    }
    std::puts("Success: mosquitto_client_publish");
    std::puts("Success: mosquitto_client_publish");
    Log(log, "mosquitto_client_publish msg : " + payload + " to topic " + topic + "\n");
    Log(log, "mosquitto_client_publish retry count : 0\n");
    return 0;
}
