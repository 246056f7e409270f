// The local MQTT client wrapper: every daemon talks to the others only through
// the broker on the same board (127.0.0.1:1883), through this thin layer over
// libmosquitto.
//
// Calling order in a daemon:
//   MqttClientConfig cfg;                          // a global of the daemon
//   mosquitto_client_config_init(&cfg, kClientDefaultsCommon);   // or its own defaults
//   <daemon's load function>: host, debug, topics/topic_count, on_message, ...
//   mosquitto_client_topic_check(&cfg, CLIENT_SUB);   // (and CLIENT_PUB)
//   mosquitto_client_init(&cfg, "mosqExample");    // id base
//   mosquitto_client_connect(&cfg);                // repeated by the daemon on failure
//   ... cfg.topic/message/msglen = ...; mosquitto_client_publish(&cfg);
//
// Threads: the callbacks run on libmosquitto's network thread (started by
// mosquitto_client_connect), which also reconnects by itself; every accepted
// (re)connection subscribes the topics again. `status` is atomic. A daemon that
// publishes through one record from more than one thread holds
// `publish_mutex` around filling topic/message/msglen and the publish call.
// mosquitto_loop_start makes the client thread-aware; a daemon that runs the
// client's loop itself (mosquitto_loop_forever on one thread, publishing from
// another) calls mosquitto_threaded_set(cfg.mosq, true) after
// mosquitto_client_init (and must not call mosquitto_loop_start then).
#pragma once

#include <mosquitto.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// `status` once the broker has accepted the connection (CONNACK 0).
constexpr int STATUS_CONNACK_RECVD = 1;

// Modes of mosquitto_client_topic_check.
constexpr int CLIENT_PUB = 1;  // check the publish topic `topic`
constexpr int CLIENT_SUB = 2;  // check every subscribe topic of `topics`

// The defaults one daemon applies with client_config_set_defaults. Each daemon
// passes its own set; the common ones are kClientDefaultsCommon.
struct MqttClientDefaults {
    int port;          // broker port
    int max_inflight;  // in-flight limit of QoS 1 and 2 messages
    int keepalive;     // seconds
    bool clean_session;
    bool eol;              // newline after each printed payload
    int protocol_version;  // 3 = MQTT 3.1
    int qos;               // QoS of subscriptions (and of publishes when pub_qos < 0)
    int pub_qos;           // QoS of publishes; -1: use qos
    const char* host;      // host client_config_init sets when none is set
};

// port 1883, in-flight 30, keepalive 60, clean session, eol, MQTT 3.1, QoS 2
// for subscribe and publish, host "127.0.0.1" (the collector's values).
extern const MqttClientDefaults kClientDefaultsCommon;
// The meter poller's form (also the command processor, analog service, RS232
// poller, alarm trigger): in-flight 20, QoS 2, host "localhost".
extern const MqttClientDefaults kClientDefaultsMeterPoller;
// The I/O services' form (digital I/O, temperature, rule engine): in-flight 20,
// subscribe QoS 1, publish QoS 0, host "localhost".
extern const MqttClientDefaults kClientDefaultsIoServices;
// The same for the I/O services that publish records (digital I/O,
// temperature), with publish QoS 1: their records go to the collector's
// persistent session, and a broker keeps only messages of QoS 1 or 2 for a
// client that is away; a record published at QoS 0 while the collector
// restarts would be lost.
extern const MqttClientDefaults kClientDefaultsIoRecords;

// The daemon's message callback, as libmosquitto calls it; `obj` is the
// daemon's MqttClientConfig. It begins with mosquitto_client_message_prologue.
using MqttMessageCallback = void (*)(struct mosquitto* mosq, void* obj,
                                     const struct mosquitto_message* message);

// One client's configuration and state. Texts are empty when "not set".
// The record starts all zero/empty; the defaults are then applied.
struct MqttClientConfig {
    std::string id;         // client id; generated when empty
    std::string id_prefix;  // when set: id = prefix + process id
    int protocol_version = 0;
    int keepalive = 0;
    std::string host;
    int port = 0;
    int qos = 0;       // QoS of every subscription (and publish unless pub_qos >= 0)
    int pub_qos = -1;  // publish QoS of the daemons that have one; -1: qos
    bool retain = false;
    std::string message;         // payload bytes of the next publish (set by the publisher)
    int msglen = 0;              // payload length; at most message.size() + 1 (the
                                 // terminating zero byte may travel as the last byte)
    std::string topic;           // topic of the next publish
    std::string bind_address;    // empty: any
    int mid = 0;                 // message id of the last publish
    std::atomic<int> status{0};  // STATUS_CONNACK_RECVD once accepted; never reset
    bool debug = false;          // install the log, publish and subscribe callbacks
    bool quiet = false;          // suppress the wrapper's own messages
    int max_inflight = 0;
    std::string username;    // credentials applied only when username is set
    std::string password;    // never printed or logged
    std::string will_topic;  // will applied only when will_topic is set
    std::string will_payload;
    int will_payloadlen = 0;
    int will_qos = 0;
    bool will_retain = false;
    bool clean_session = false;
    std::vector<std::string> topics;       // subscribe topics; an empty entry is skipped
    int topic_count = 0;                   // how many of `topics` are subscribed
    bool no_retain = false;                // drop retained messages
    std::vector<std::string> filter_outs;  // drop messages matching these filters
    int filter_out_count = 0;
    bool verbose = false;  // print the topic before each payload
    bool eol = false;      // print a newline after each printed payload
    // How much of a received payload the prologue prints (in visible form);
    // longer ones are cut with "...". npos: up to the longest message the
    // system publishes.
    size_t shown_payload_chars = std::string::npos;
    struct mosquitto* mosq = nullptr;
    struct mosquitto_message message_broker {};  // copy of the last message received

    // Set by the daemon before mosquitto_client_init.
    MqttMessageCallback on_message = nullptr;
    // Per-daemon extension (e.g. the HTTP forwarder's send state); the wrapper
    // never touches it.
    void* app_data = nullptr;
    // Held by a daemon that publishes through this record from several threads.
    std::mutex publish_mutex;
    // True while libmosquitto's network thread runs for this client.
    std::atomic<bool> network_thread_started{false};
    // True from mosquitto_client_init's mosquitto_lib_init until the one
    // mosquitto_lib_cleanup of mosquitto_client_cleanup: a failed step in
    // between leaves the library to the client, which a daemon may retry.
    bool lib_initialized = false;
};

// client_config_init; always 0.
int mosquitto_client_config_init(MqttClientConfig* cfg,
                                 const MqttClientDefaults& defaults = kClientDefaultsCommon);
// client_config_set_defaults, then host := defaults.host when no host is set; 0.
int client_config_init(MqttClientConfig* cfg,
                       const MqttClientDefaults& defaults = kClientDefaultsCommon);
// Applies port, in-flight limit, keepalive, clean session, eol, protocol
// version, qos and pub_qos of `defaults`. A daemon may change any of them after.
void client_config_set_defaults(MqttClientConfig* cfg,
                                const MqttClientDefaults& defaults = kClientDefaultsCommon);

// CLIENT_PUB: the publish topic (an unset topic passes); CLIENT_SUB: every
// subscribe topic in order (an empty slot passes here and is skipped at
// subscribe time). Invalid: the "Error: Invalid ..." line on standard error
// (also when quiet) and 1. Other modes: 0.
int mosquitto_client_topic_check(MqttClientConfig* cfg, int mode);

// The id rules: with a prefix, prefix + pid ("%s%d"); else base/pid-hostname
// ("%s/%d-%s"), cut to 23 characters.
std::string client_id_build(const std::string& id_base, const std::string& id_prefix, int pid,
                            const std::string& hostname);
// Fills cfg->id by client_id_build with this process's id and host name,
// unless an id is already set (and no prefix is). 0, or 1 on failure.
int client_id_generate(MqttClientConfig* cfg, const char* id_base);

// The id of a client that keeps a persistent session: "<id_base>/<host
// name>" cut to 23 characters, the same in every run, so the broker hands a
// restarted daemon what was published for it while it was away.
std::string client_id_stable(const std::string& id_base);

// Library init (once per record), client id, client creation (the record as
// user data) with callbacks (connect and the daemon's message callback always;
// log, publish and subscribe with debug), options. 0 or 1. A failure leaves
// the library initialised; only mosquitto_client_cleanup cleans it up.
int mosquitto_client_init(MqttClientConfig* cfg, const char* id_base);
// Will, credentials, in-flight limit, protocol version. 0 or 1.
int client_opts_set(struct mosquitto* mosq, MqttClientConfig* cfg);

// client_connect, then starts libmosquitto's network thread. 0 or 1.
int mosquitto_client_connect(MqttClientConfig* cfg);
// One connect with bind address: 0, or the library's error code (> 0).
int client_connect(struct mosquitto* mosq, MqttClientConfig* cfg);

// Publishes msglen bytes of `message` on `topic` with the publish QoS and
// `retain`; refused (1, nothing queued) until status is STATUS_CONNACK_RECVD.
// 0 when the library accepted it, 1 otherwise.
int mosquitto_client_publish(MqttClientConfig* cfg);

// Every byte of the payload, a zero byte and what follows it included (for
// printing what came as it came); empty for an empty or missing payload.
// PayloadText (common/mqtt_helpers.h) is the text up to the first zero byte.
std::string PayloadBytes(const struct mosquitto_message* message);

// The prologue of every daemon's message callback: prints, drops retained
// messages (no_retain) and filtered topics, prints the payload by its length,
// copies the message into message_broker.
// Returns 1: handle the message; 0: dropped (retained or filtered);
// -1: the copy failed (message_broker is empty; the daemon decides).
int mosquitto_client_message_prologue(MqttClientConfig* cfg,
                                      const struct mosquitto_message* message);

// Stops the network thread, destroys the client, cleans the library up (when
// mosquitto_client_init initialised it) and runs client_config_cleanup. Not used by daemons whose
// client lives as long as the process.
void mosquitto_client_cleanup(MqttClientConfig* cfg);
// Frees id, id prefix, topic, message, the subscribe topics and the copy of
// the last message.
void client_config_cleanup(MqttClientConfig* cfg);

// Callbacks, run by libmosquitto's network thread with the record as `obj`.
// No exception leaves them (CallbackFence).
void on_connect_callback(struct mosquitto* mosq, void* obj, int rc);
void on_log_callback(struct mosquitto* mosq, void* obj, int level, const char* str);
void on_publish_callback(struct mosquitto* mosq, void* obj, int mid);
void on_subscribe_callback(struct mosquitto* mosq, void* obj, int mid, int qos_count,
                           const int* granted_qos);
