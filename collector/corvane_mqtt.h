// The collector's local MQTT client: bring-up and the publish wrapper through
// which the send thread delivers every DbPacket.
#pragma once

#include <string>

#include "collector/corvane_types.h"
#include "common/mqtt_client.h"

// The collector's one client configuration (named `cfg` in its messages).
extern MqttClientConfig gCorvaneMqttClient;

// Host, debug switch and subscribe topics of the collector; always 0.
int Corvane_sub_client_config_load(MqttClientConfig* cfg);

// The collector's client id: "mosqCorvane/<host name>" cut to the 23
// characters every broker accepts. It is the same in every run, so the
// broker keeps the collector's session (and its queued records) across a
// restart.
constexpr size_t kCorvaneClientIdMaxLength = 23;
std::string CorvaneClientId(const std::string& hostname);

// Defaults, load, a warning for each subscribe topic holding a wildcard, a
// persistent session (stable id, clean session off, QoS 1 subscriptions),
// topic check, client creation, up to 4 connect attempts
// 5 seconds apart. 0 on success, -1 on failure.
int Mosquitto_Initialization(MqttClientConfig* cfg);

// Publishes cfg->message (cfg->msglen bytes) on cfg->topic. 0 when the library
// accepted it, -1 otherwise. The caller holds cfg->publish_mutex from filling
// the record to the return.
int Mosquitto_Publish(MqttClientConfig* cfg);

// Publishes `payload` on `topic` under cfg->publish_mutex (the caller does not
// hold it), with the lines of Mosquitto_Publish. 0 or -1.
int Mosquitto_PublishText(MqttClientConfig* cfg, const std::string& topic,
                          const std::string& payload);

// Seconds between two connect attempts (5 on the board).
extern int gCorvaneConnectRetryPauseSeconds;
