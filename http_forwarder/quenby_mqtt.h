// The forwarder's local MQTT client: connects to the board's broker,
// subscribes SubscribeTopic1..N on every (re)connection, hands each DbPacket
// to the record handler and publishes the acknowledgements.
//
// The network thread only copies a message and queues it; one worker thread
// handles the records strictly in arrival order (HTTP transfers included), so
// a slow server never starves the broker connection's keepalive.
#pragma once

#include "common/mqtt_client.h"
#include "http_forwarder/record_handler.h"

namespace gw::http {

// The client's fixed settings: 127.0.0.1:1883, keepalive 60, MQTT 3.1, QoS 2,
// in-flight limit 20, clean session.
extern const MqttClientDefaults kQuenbyClientDefaults;

// Connect attempts at start, and the pause between two of them.
constexpr int kQuenbyConnectAttempts = 4;
constexpr int kQuenbyConnectPauseSeconds = 5;

// Brings the client up in one pass (topic check, client creation, up to
// kQuenbyConnectAttempts connects kQuenbyConnectPauseSeconds apart, the last
// failure logged as "mosquitto_client_connect failure & number of retries
// over") and starts the record worker. 0 when connected with its network
// thread running, -1 otherwise.
int qv_mosquitto_initialization(MqttClientConfig& cfg, QuenbyContext& context);

// Takes the client down: the record worker ends after the record in hand, the
// network thread is stopped, the client destroyed, the library cleaned up and
// the client configuration released. Safe on a client that never came up and
// when called twice.
void qv_mosquitto_client_cleanup(MqttClientConfig& cfg);
// The forwarder's whole MQTT clean-up (the client above).
void qv_mosquitto_cleanup(MqttClientConfig& cfg);

}  // namespace gw::http
