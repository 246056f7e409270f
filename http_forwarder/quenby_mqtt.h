// The forwarder's local MQTT client: connects to the board's broker,
// subscribes SubscribeTopic1..N on every (re)connection, hands each DbPacket
// to the record handler and publishes the acknowledgements.
//
// Each DbPacket is handled whole (document, transfer, acknowledgement) inside
// the message callback on libmosquitto's network thread, one at a time. The
// forwarder keeps a persistent session and subscribes at QoS 1: with the
// threaded loop, libmosquitto writes the PUBACK of a received message only
// after the callback has returned, and the callback returns only once the
// broker has confirmed the DbPacket's acknowledgement (published on a
// connection of its own), so the broker counts a DbPacket delivered only once
// it has been posted and answered. A DbPacket in hand at a kill, and those waiting behind
// it, stay with the broker, which hands them over again at the next start. At
// QoS 2 the library would confirm the message (PUBREC) before the callback
// runs, and a kill would lose it. What waits is bounded by the broker's queue
// for this client, not by the forwarder.
//
// While a record is handled the client sends nothing to the broker, so the
// record's transfers together are held below what the keepalive tolerates
// (QuenbyContext::transfer_budget).
#pragma once

#include "common/mqtt_client.h"
#include "http_forwarder/record_handler.h"

namespace gw::http {

// The client's fixed settings: 127.0.0.1:1883, keepalive 60, MQTT 3.1,
// subscribe QoS 1, publish QoS 2, in-flight limit 20 (the persistent session
// and its fixed id are set by qv_mosquitto_initialization).
extern const MqttClientDefaults kQuenbyClientDefaults;

// Connect attempts at start, and the pause between two of them.
constexpr int kQuenbyConnectAttempts = 4;
constexpr int kQuenbyConnectPauseSeconds = 5;

// Brings the client up in one pass (topic check, client creation, up to
// kQuenbyConnectAttempts connects kQuenbyConnectPauseSeconds apart, the last
// failure logged as "mosquitto_client_connect failure & number of retries
// over"). 0 when connected with its network thread running, -1 otherwise.
int qv_mosquitto_initialization(MqttClientConfig& cfg, QuenbyContext& context);

// Takes the client down: the network thread ends after the record in hand,
// the client is destroyed, the library cleaned up and the client
// configuration released. Safe on a client that never came up and
// when called twice.
void qv_mosquitto_client_cleanup(MqttClientConfig& cfg);
// The forwarder's whole MQTT clean-up (the client above).
void qv_mosquitto_cleanup(MqttClientConfig& cfg);

}  // namespace gw::http
