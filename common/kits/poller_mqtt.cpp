/*
 * Connects a poller to the local MQTT broker so that each message passing the prologue crosses
 * from the network thread to a worker, and publishes replies with log lines. The bring-up stores
 * the worker's address in cfg.app_data and installs the callback that reads it back, so the two
 * must agree on that type. The worker therefore has to outlive the client.
 */
#include "common/kits/poller_mqtt.h"

#include <cstdio>

#include "common/callback_fence.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "common/visible_text.h"

namespace {

// A null writer falls back to WriteLogLine. Writers take a C string, so a text ends at its first
// NUL byte.
void Log(LogLineWriter log, const std::string& text) {
    (log != nullptr ? log : WriteLogLine)(text.c_str());
}

void ReportMessageFailure(const char* what) {
    std::printf("Message not handled: %s\n", what);
}

// Queues every message that passes the prologue on the worker held in
// cfg->app_data, whose thread serves it: the network thread only hands it
// over, so it stays free to answer the broker. `exit_line`, when given, is
// printed once the message is queued.
void QueueMessage(void* obj, const struct mosquitto_message* message, const char* exit_line) {
    // libmosquitto is C code that must not see a C++ exception, so a failure inside ends here as
    // one printed line.
    CallbackFence(ReportMessageFailure, [&] {
        auto* cfg = static_cast<MqttClientConfig*>(obj);
        std::puts("on_message_callback:");
        // The prologue fills cfg->message_broker, which the push below reads, so it has to run
        // first; a result other than 1 queues nothing and skips the exit line.
        if (mosquitto_client_message_prologue(cfg, message) != 1)
            return;
        // app_data is an untyped pointer: the cast holds only while a MessageWorker is stored
        // there.
        static_cast<MessageWorker*>(cfg->app_data)->Push(ReceivedMessageOf(&cfg->message_broker));
        if (exit_line != nullptr)
            std::puts(exit_line);
    });
}

}  // namespace

void PollerMessageCallback(struct mosquitto*, void* obj, const struct mosquitto_message* message) {
    QueueMessage(obj, message, nullptr);
}

void PollerMessageCallbackWithExitLine(struct mosquitto*, void* obj,
                                       const struct mosquitto_message* message) {
    QueueMessage(obj, message, "Out of on msg call back ");
}

int PollerMosquittoInitialization(MqttClientConfig& cfg, const std::vector<std::string>& topics,
                                  MessageWorker& worker, const PollerClientParams& params) {
    // The defaults go in first, so that the host, debug and callback settings below override them.
    mosquitto_client_config_init(&cfg, kClientDefaultsMeterPoller);
    cfg.host = "127.0.0.1";
    cfg.debug = false;
    // Cleared so that cfg.topics holds the given topics alone and matches topic_count: three
    // topics give 3, an empty one included.
    cfg.topics.clear();
    for (const std::string& topic : topics) {
        cfg.topics.push_back(topic);
        std::printf("\n\n ****************** Topic = %s***************\n\n", topic.c_str());
    }
    cfg.topic_count = static_cast<int>(topics.size());
    cfg.on_message = PollerMessageCallback;
    // Only the address is kept.
    cfg.app_data = &worker;
    MqttBringUp steps;
    steps.id_base = params.id_base;
    steps.retry.attempts = params.connect_attempts;
    steps.retry.pause = [] { SleepInSecond(5); };
    steps.retry.log = params.log != nullptr ? params.log : WriteLogLine;
    steps.settle_seconds = 5;
    return mosquitto_client_bring_up(&cfg, steps);
}

// The topic and payload are shortened for display, but the length passed on is that of the whole
// payload, so it can exceed the characters shown.
void PrintPollerRequest(const ReceivedMessage& message) {
    const std::string topic = gw::VisibleText(message.topic, kShownRequestChars);
    const std::string payload = gw::VisibleText(message.payload, kShownRequestChars);
    PrintMessageArrived(topic, payload, message.payload.size());
    std::printf("qos = <%d>\n", message.qos);
    std::printf("retain = <%d>\n", message.retain ? 1 : 0);
    std::printf("parsed i8_topic = <%s>\n", topic.c_str());
    std::printf("\n ******************** Dup Payload ID = %s ******************** \n",
                payload.c_str());
}

// Makes a single attempt, which is why the logged retry count is a fixed 0; a caller that wants
// another try has to act on the -1.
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
