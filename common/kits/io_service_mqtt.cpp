/*
 * Connects an I/O service to the MQTT broker, passes received messages to its handler and
 * publishes with repeated attempts. Mosquitto_Initialization stores the handler as the client's
 * app_data, and IoServiceMessageCallback gets it back from there for each message. The callback
 * then either calls the handler directly or queues the message, in which case the function from
 * PerformOnWorker calls it on the worker.
 */
#include "common/kits/io_service_mqtt.h"

#include <cstdio>

#include "common/callback_fence.h"
#include "common/kits/io_service_functions.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "common/visible_text.h"

namespace gw::iosvc {

namespace {

void ReportMessageFailure(const char* what) {
    std::printf("Failure: message not handled: %s\n", what);
}

}  // namespace

// `obj` must be the client's MqttClientConfig and its app_data an IoMessageHandler; the casts
// cannot check this, so other app_data needs another callback.
void IoServiceMessageCallback(struct mosquitto* /*mosq*/, void* obj,
                              const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || message == nullptr || cfg->app_data == nullptr) {
        return;
    }
    const auto* handler = static_cast<const IoMessageHandler*>(cfg->app_data);
    if (!handler->perform) {
        return;
    }
    // Copying strings and running the handler can throw, and an exception must not unwind into
    // libmosquitto's C code.
    CallbackFence(ReportMessageFailure, [&] {
        const std::string topic = message->topic != nullptr ? message->topic : "";
        // With a notice set, a retained message is only printed and never reaches the handler;
        // without one it is treated like a new message.
        if (handler->retained_notice != nullptr && message->retain) {
            std::printf("%s <%s>\n", handler->retained_notice, topic.c_str());
            return;
        }
        const std::string payload = PayloadBytes(message);
        if (mosquitto_client_message_prologue(cfg, message) != 1) {
            return;
        }
        if (handler->worker != nullptr) {
            // The library frees the message after the callback, so the queue is given the string
            // copies, not pointers into it.
            handler->worker->Push({topic, payload, message->retain, message->qos});
            return;
        }
        handler->perform(topic, payload);
    });
}

// Keeps only the pointer, so the handler must outlive the worker. The fence surrounds a single
// message, so a failure is reported for that message alone.
MessageWorker::Handler PerformOnWorker(const IoMessageHandler* handler) {
    return [handler](const ReceivedMessage& message) {
        CallbackFence(ReportMessageFailure,
                      [&] { handler->perform(message.topic, message.payload); });
    };
}

MessageWorker::DropReporter ReportDroppedMessage(const char* daemon) {
    // The name is copied because the reporter is called long after this function returns.
    const std::string name = daemon;
    return [name](const ReceivedMessage& message) {
        const std::string line = name + ": message queue full (" + std::to_string(kIoQueueMax) +
                                 " waiting): message on " + gw::VisibleText(message.topic) +
                                 " dropped";
        std::printf("%s\n", line.c_str());
        FileLogger(line);
    };
}

int Mosquitto_Initialization(MqttClientConfig* cfg, const IoClientParams& params,
                             const std::vector<std::string>& subscribe_topics,
                             MqttMessageCallback on_message, void* app_data) {
    if (cfg == nullptr) {
        return -1;
    }
    // Has to come first: the assignments below replace some of the defaults it sets.
    mosquitto_client_config_init(
        cfg, params.defaults != nullptr ? *params.defaults : kClientDefaultsIoServices);
    // The service's loader.
    cfg->host = params.host;
    cfg->topic = params.check_topic;
    cfg->debug = params.debug;
    cfg->topics.clear();
    for (const std::string& topic : subscribe_topics) {
        // A longer topic is cut, not refused: one of 120 characters is subscribed by its first 99.
        cfg->topics.push_back(topic.substr(0, 99));
    }
    // Taken from the list after filling, so the count and the topics agree.
    cfg->topic_count = static_cast<int>(cfg->topics.size());

    cfg->on_message = on_message;
    cfg->app_data = app_data;

    MqttBringUp steps;
    steps.id_base = params.id_base;
    steps.retry.attempts = params.connect_attempts;
    // Copied to a local so that the pause function holds the number and no reference to params.
    const int pause = params.connect_pause_seconds;
    steps.retry.pause = [pause] { SleepInSecond(pause); };
    steps.retry.log = vFileLogger;
    steps.settle_seconds = params.settle_seconds;
    return mosquitto_client_bring_up(cfg, steps);
}

// Pairs the handler with the one callback that expects it as app_data. It is kept by pointer, so
// it must live as long as the client can deliver messages.
int Mosquitto_Initialization(MqttClientConfig* cfg, const IoClientParams& params,
                             const std::vector<std::string>& subscribe_topics,
                             IoMessageHandler* handler) {
    return Mosquitto_Initialization(cfg, params, subscribe_topics, IoServiceMessageCallback,
                                    handler);
}

int Mosquitto_Publish(MqttClientConfig* cfg, const IoClientParams& params, const std::string& topic,
                      const std::string& payload) {
    // With publish_attempts at 3, three failures log three lines and then the final one. With 0
    // nothing is sent and only the final line is logged.
    for (int attempt = 1; attempt <= params.publish_attempts; ++attempt) {
        if (mosquitto_client_publish_reported(cfg, topic, payload, attempt) == 0) {
            return 0;
        }
        FileLogger("mosquitto_client_publish failure");
    }
    FileLogger("mosquitto_client_publish failure and retry count over");
    return -1;
}

}  // namespace gw::iosvc
