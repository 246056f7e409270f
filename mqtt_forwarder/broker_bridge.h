// The broker bridge (module mosquitto_pub_sub_client): two libmosquitto
// clients, `mosq1` on the board's local broker and `mosq2` on the server's
// external broker over TLS.
//
// - mosq1's loop runs on the calling (main) thread; its message callback is
//   the record relay. mosq2's loop runs on a supervised thread of its own that
//   reconnects after any error, so the external link never ends silently.
// - The external connection state is the real one, kept from mosq2's connect
//   and disconnect callbacks; records are only published while it is up.
// - A QoS 1/2 record counts as delivered only when the external broker has
//   confirmed that very message (PUBACK/PUBCOMP for its message id) within a
//   bounded wait. The record relay waits for it inside mosq1's message
//   callback, while mosq2's loop goes on on its own thread; mosq1 runs
//   threaded, so its acknowledgement of the DbPacket is only queued while the
//   callback runs and written once it has returned.
// - Every message from the external broker whose topic matches one of the
//   configured external subscribe filters, and none of the forwarder's own
//   external publish topics, is relayed whole to the command processor
//   (internalBrokerPubTopic_6), never retained.
// Both clients are used from both threads, so both run in threaded mode.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mqtt_forwarder/broker_config.h"

struct mosquitto;
struct mosquitto_message;

namespace gw::mqtt {

// Shared between the main thread and the external client's thread.
struct OstrelFlagsRecord {
    std::atomic<int> c8_NWKUPFlag{0};
    std::atomic<int> c8_NWKDNFlag{0};
    // 1 while the external broker has accepted the connection, 0 before the
    // first CONNACK, after a refusal and after every loss.
    std::atomic<int> c8_ExtBrokerConnectedFlag{0};
};
extern OstrelFlagsRecord OstrelFlags;

// The local client's message handler (the record relay), installed on mosq1.
using LocalMessageHandler = void (*)(struct mosquitto*, void*, const struct mosquitto_message*);

struct BridgeSettings {
    const BrokerConfig* local = nullptr;
    const BrokerConfig* external = nullptr;
    // EnableMQTTCommand: non-zero makes the local client subscribe to nothing
    // (no record or response relaying); commands still flow inward.
    uint32_t enable_mqtt_command = 0;
    LocalMessageHandler on_message_mosq1 = nullptr;
    // The QoS of the local subscription internalBrokerSubTopic_<slot> for
    // the configured sub_qos; nullptr: the configured one.
    int (*local_sub_qos)(size_t slot, int configured_qos) = nullptr;
    // Wait between the first connect attempts of the external client.
    int external_retry_seconds = 30;
    // Bound of the wait for the external broker's confirmation of a record.
    // The wait runs inside the local client's message callback, where nothing
    // reaches the local broker, so it is cut further to a third of the local
    // keepalive (the broker drops a client silent for 1.5 keepalives, and a
    // ping may be due just as the callback starts).
    int confirm_timeout_ms = 5000;
};

// Brings both clients up (mosquitto_client_bring_up: the external client
// with its security, retried until connected; the local client connected
// once) and runs the local loop on the calling thread. Returns 1 when a client cannot be created or
// the external client's TLS or credential set-up fails (nothing connected), 0 when the local loop
// has ended; otherwise it does not return.
int mosquitto_clients_start(const BridgeSettings& settings);

// Publishes a record document on the external broker. 0 when delivered: for
// QoS 0 the client took it while connected; for QoS 1 and 2 the broker
// confirmed it within the bound. Otherwise a libmosquitto error code
// (MOSQ_ERR_NO_CONN while not connected, nothing published).
int PublishExternalRecord(const std::string& topic, const std::string& payload, int qos,
                          bool retain);

// Publishes on the external broker without waiting (command responses).
int PublishExternal(const std::string& topic, const std::string& payload, int qos, bool retain);

// Publishes on the local broker (acknowledgements).
int PublishLocal(const std::string& topic, const std::string& payload, int qos, bool retain);

// libmosquitto callbacks of the two clients.
void on_connect_mosq1(struct mosquitto* mosq, void* obj, int rc);
void on_connect_mosq2(struct mosquitto* mosq, void* obj, int rc);
void on_disconnect_mosq2(struct mosquitto* mosq, void* obj, int rc);
void on_publish_mosq2(struct mosquitto* mosq, void* obj, int mid);
void on_message_mosq2(struct mosquitto* mosq, void* obj, const struct mosquitto_message* msg);

// Sets OstrelFlags' two WAN flags from a network event text (its fifth
// field "UP": up, any other text: down; no fifth field: unchanged), and
// prints and logs them.
void CheckNWKEvent(const std::string& message);

// True when a message on `topic` from the external broker is a command to
// relay: it matches a configured external subscribe filter and none of the
// forwarder's own external publish topics (which would loop its own records
// and responses back as commands).
bool IsRelayableCommandTopic(const BrokerConfig& external, const std::string& topic);

}  // namespace gw::mqtt
