// The MQTT client of the I/O services (digital I/O, temperature, rule
// engine; the analog service takes its client set-up): the bring-up with its
// topic checks and connect attempts, and the publish with its quick attempts.
// Built on the common client wrapper and its helpers; each service passes the
// values that differ.
#pragma once

#include <string>
#include <vector>

#include "common/mqtt_client.h"

namespace gw::iosvc {

// What differs between the services using the module.
struct IoClientParams {
    const char* id_base = "MosqDorrin";
    // The host the service's loader sets.
    const char* host = "127.0.0.1";
    // The text the publish-topic check looks at (the service's name).
    const char* check_topic = "Kestwin";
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

// The bring-up: the I/O services' client defaults, the loader (host, check
// topic, no debug callbacks, the subscribe topics, at most 99 characters
// each), the topic checks, the client with `on_message` and `app_data`, and
// the connect attempts. Log lines go to the service's log (FileLogger).
// 0 connected, -1 failure.
int Mosquitto_Initialization(MqttClientConfig* cfg, const IoClientParams& params,
                             const std::vector<std::string>& subscribe_topics,
                             MqttMessageCallback on_message, void* app_data);

// Publishes `payload` (its bytes; a NUL that must travel is part of it) on
// `topic`, with up to params.publish_attempts attempts one right after the
// other. Each failure prints and logs "mosquitto_client_publish failure";
// after the last: "mosquitto_client_publish failure and retry count over".
// 0 published, -1 not.
int Mosquitto_Publish(MqttClientConfig* cfg, const IoClientParams& params, const std::string& topic,
                      const std::string& payload);

}  // namespace gw::iosvc
