// The MQTT client of the I/O services (digital I/O, temperature, rule
// engine; the analog service takes its client set-up): the bring-up with its
// topic checks and connect attempts, and the publish with its quick attempts.
// Built on the common client wrapper and its helpers; each service passes the
// values that differ.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/message_worker.h"
#include "common/mqtt_client.h"

namespace gw::iosvc {

// What differs between the services using the module.
struct IoClientParams {
    const char* id_base = "";  // client id base
    // The host the service's loader sets.
    const char* host = "127.0.0.1";
    // The text the publish-topic check looks at (the service's name).
    const char* check_topic = "";
    int connect_attempts = 4;
    int connect_pause_seconds = 5;
    // Pause after a successful connect, so that the subscriptions are made.
    int settle_seconds = 5;
    int publish_attempts = 3;
    // The client defaults; nullptr: kClientDefaultsIoServices.
    const MqttClientDefaults* defaults = nullptr;
    // Install the log, publish and subscribe callbacks.
    bool debug = false;
};

// What an I/O service's client record carries as app_data for
// IoServiceMessageCallback: the service's own handling of one message.
struct IoMessageHandler {
    // The service's PerformOnMessageAction, called with the topic and the
    // payload's bytes whole (a NUL in them stays: each service cuts where it
    // reads the text).
    std::function<void(const std::string& topic, const std::string& payload)> perform;
    // When set, a retained message is never acted on: "<notice> <<topic>>" is
    // printed instead, before (and in place of) the common prologue.
    const char* retained_notice = nullptr;
    // When set, `perform` runs on this worker, in arrival order: the network
    // thread only prints the prologue and queues the message, so a service
    // whose handling drives outputs or waits (GPIO and file writes, slow
    // sensor reads) never holds the broker connection meanwhile.
    MessageWorker* worker = nullptr;
};

// Messages that may wait for an I/O service's worker; beyond them a message
// is dropped, and said so.
constexpr size_t kIoQueueMax = kMessageQueueMax;

// The worker's side of `handler`: its perform with the topic and payload of
// each queued message, a failure inside printed as in the callback.
// `handler` outlives the worker.
MessageWorker::Handler PerformOnWorker(const IoMessageHandler* handler);

// The line printed and logged (FileLogger) for a message dropped at
// kIoQueueMax: "<daemon>: message queue full (1000 waiting): message on
// <topic> dropped".
MessageWorker::DropReporter ReportDroppedMessage(const char* daemon);

// The I/O services' message callback (libmosquitto's network thread): the
// common prologue (which prints the payload in a visible form, without a
// text's terminating zero byte), then the handler in cfg->app_data
// (an IoMessageHandler) with the topic and the payload's bytes, or the
// message queued for the handler's worker. Nothing happens without a handler.
// A failure inside is printed as "Failure: message not handled: <what>" and the callback returns.
void IoServiceMessageCallback(struct mosquitto* mosq, void* obj,
                              const struct mosquitto_message* message);

// The bring-up: the I/O services' client defaults, the loader (host, check
// topic, no debug callbacks, the subscribe topics, at most 99 characters
// each), the topic checks, the client with `on_message` and `app_data`, and
// the connect attempts with their pause, then the settling pause
// (mosquitto_client_bring_up). Log lines go to the service's log (FileLogger).
// 0 connected, -1 failure.
int Mosquitto_Initialization(MqttClientConfig* cfg, const IoClientParams& params,
                             const std::vector<std::string>& subscribe_topics,
                             MqttMessageCallback on_message, void* app_data);

// The same with IoServiceMessageCallback: `handler` becomes the client's
// app_data and outlives the client.
int Mosquitto_Initialization(MqttClientConfig* cfg, const IoClientParams& params,
                             const std::vector<std::string>& subscribe_topics,
                             IoMessageHandler* handler);

// Publishes `payload` (its bytes; a NUL that must travel is part of it) on
// `topic`, with up to params.publish_attempts attempts one right after the
// other. Each failure prints and logs "mosquitto_client_publish failure";
// after the last: "mosquitto_client_publish failure and retry count over".
// 0 published, -1 not.
int Mosquitto_Publish(MqttClientConfig* cfg, const IoClientParams& params, const std::string& topic,
                      const std::string& payload);

}  // namespace gw::iosvc
