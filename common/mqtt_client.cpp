/*
 * Runs one libmosquitto client from an MqttClientConfig that holds both its settings and its live
 * state. The order is defaults, mosquitto_client_init, mosquitto_client_connect, then publishing,
 * and mosquitto_client_cleanup at the end. The config is also the client's user data, so it must
 * stay at its address while the client lives. Callbacks run on the network thread: the connect
 * callback sets the status that publishing requires and subscribes to the topics. A received
 * message goes through the prologue, which filters it, prints it and keeps a copy in
 * message_broker.
 */
#include "common/mqtt_client.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/callback_fence.h"
#include "common/visible_text.h"

// Values are given by position: a number moved within a row still compiles and silently changes
// another setting.
const MqttClientDefaults kClientDefaultsCommon = {1883, 30, 60, true, true, 3, 2, -1, "127.0.0.1"};
const MqttClientDefaults kClientDefaultsMeterPoller = {1883, 20, 60, true,       true,
                                                       3,    2,  -1, "localhost"};
const MqttClientDefaults kClientDefaultsIoServices = {1883, 20, 60, true,       true,
                                                      3,    1,  0,  "localhost"};
const MqttClientDefaults kClientDefaultsIoRecords = {1883, 20, 60, true,       true,
                                                     3,    1,  1,  "localhost"};

namespace {

constexpr size_t kClientIdMaxLength = 23;  // the longest id an MQTT 3.1 broker must accept
// How much of a received payload the prologue prints: the longest message a
// daemon of this system publishes (an analog record of 2,499 characters) is
// shown whole, a flood is cut.
constexpr size_t kShownPayloadChars = 2499;

// obj is what mosquitto_new got as user data, the config in mosquitto_client_init. A client made
// with another object must not use these callbacks, since the cast cannot notice it.
MqttClientConfig* ConfigOf(void* obj) {
    return static_cast<MqttClientConfig*>(obj);
}

// Gets only the text and no config, so a failed callback is reported even when quiet is set.
void ReportCallbackFailureLine(const char* what) {
    std::fprintf(stderr, "Error: MQTT callback failed: %s\n", what);
}

// Used when a daemon installs no message callback of its own.
void PrologueOnlyCallback(struct mosquitto* /*mosq*/, void* obj,
                          const struct mosquitto_message* message) {
    // The prologue's result is dropped because nothing follows it here: the message is printed and
    // kept in message_broker, and no daemon code runs.
    CallbackFence(ReportCallbackFailureLine, [&] {
        if (obj != nullptr) {
            (void)mosquitto_client_message_prologue(ConfigOf(obj), message);
        }
    });
}

// topic_count and the vector may disagree, so the smaller one wins and a negative count is 0. With
// 3 topics, a count of 5 gives 3, a count of 2 gives 2 and -1 gives 0. This keeps the loops that
// use it inside the vector.
size_t SubscribedCount(const MqttClientConfig* cfg) {
    const size_t wanted = cfg->topic_count < 0 ? 0 : static_cast<size_t>(cfg->topic_count);
    return wanted < cfg->topics.size() ? wanted : cfg->topics.size();
}

}  // namespace

// Overwrites these settings whatever they held, so a daemon's own values must be set after this
// call. The host is not touched here.
void client_config_set_defaults(MqttClientConfig* cfg, const MqttClientDefaults& defaults) {
    if (cfg == nullptr) {
        return;
    }
    cfg->port = defaults.port;
    cfg->max_inflight = defaults.max_inflight;
    cfg->keepalive = defaults.keepalive;
    cfg->clean_session = defaults.clean_session;
    cfg->eol = defaults.eol;
    cfg->protocol_version = defaults.protocol_version;
    cfg->qos = defaults.qos;
    cfg->pub_qos = defaults.pub_qos;
}

// Unlike the other settings, a host that is already set survives: the default goes in only when
// cfg->host is empty, so a daemon may name its broker before this call. The result is 0 in every
// case, a null config included.
int client_config_init(MqttClientConfig* cfg, const MqttClientDefaults& defaults) {
    if (cfg == nullptr) {
        return 0;
    }
    client_config_set_defaults(cfg, defaults);
    if (cfg->host.empty() && defaults.host != nullptr) {
        cfg->host = defaults.host;
    }
    return 0;
}

int mosquitto_client_config_init(MqttClientConfig* cfg, const MqttClientDefaults& defaults) {
    return client_config_init(cfg, defaults);
}

// Returns 1 at the first topic libmosquitto refuses and 0 otherwise; a mode other than CLIENT_PUB
// and CLIENT_SUB passes unchecked. Wildcards are legal only in subscriptions: "plant/+/state"
// passes for CLIENT_SUB and fails for CLIENT_PUB.
int mosquitto_client_topic_check(MqttClientConfig* cfg, int mode) {
    if (cfg == nullptr) {
        return 1;
    }
    if (mode == CLIENT_PUB) {
        // An unset publish topic passes: the daemon sets it before each publish.
        if (!cfg->topic.empty() &&
            mosquitto_pub_topic_check(cfg->topic.c_str()) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "Error: Invalid publish topic '%s', does it contain '+' or '#'?\n",
                         cfg->topic.c_str());
            return 1;
        }
    } else if (mode == CLIENT_SUB) {
        const size_t count = SubscribedCount(cfg);
        for (size_t i = 0; i < count; ++i) {
            const std::string& topic = cfg->topics[i];
            if (topic.empty()) {
                continue;  // skipped when subscribing
            }
            if (mosquitto_sub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS) {
                std::fprintf(stderr,
                             "Error: Invalid subscription topic '%s', are all '+' and '#' "
                             "wildcards correct?\n",
                             topic.c_str());
                return 1;
            }
        }
    }
    return 0;
}

// With a prefix the id is the prefix and the pid, never shortened: "meter-" and 1234 give
// "meter-1234". Without one, base, pid and host name are joined and cut at the end to 23
// characters: "meter", 1234 and "gateway-basement-01" give "meter/1234-gateway-base".
std::string client_id_build(const std::string& id_base, const std::string& id_prefix, int pid,
                            const std::string& hostname) {
    if (!id_prefix.empty()) {
        return id_prefix + std::to_string(pid);
    }
    std::string id = id_base + "/" + std::to_string(pid) + "-" + hostname;
    if (id.size() > kClientIdMaxLength) {
        id.resize(kClientIdMaxLength);
    }
    return id;
}

// Leaves the pid out, so that a restarted daemon on the same host gets the same id; a broker finds
// a persistent session by its client id. Two clients with one id_base on one host would share the
// id, and a broker closes the older connection when the same id connects again.
std::string client_id_stable(const std::string& id_base) {
    char hostname[256] = {};
    // One byte less than the buffer is offered, so the last zero byte remains as terminator even
    // when the name is cut.
    gethostname(hostname, sizeof hostname - 1);
    std::string id = id_base + "/" + hostname;
    if (id.size() > kClientIdMaxLength)
        id.resize(kClientIdMaxLength);
    return id;
}

int client_id_generate(MqttClientConfig* cfg, const char* id_base) {
    if (cfg == nullptr) {
        return 1;
    }
    try {
        // An id already set is kept, also one made by an earlier call. A prefix overrides it, and
        // the id is then built anew.
        if (cfg->id_prefix.empty() && !cfg->id.empty()) {
            return 0;
        }
        char hostname[256];
        std::memset(hostname, 0, sizeof hostname);
        if (cfg->id_prefix.empty()) {
            gethostname(hostname, sizeof hostname);
            // gethostname need not end a cut name with a zero byte, so the last byte is set by
            // hand.
            hostname[sizeof hostname - 1] = '\0';
        }
        cfg->id = client_id_build(id_base != nullptr ? id_base : "", cfg->id_prefix,
                                  static_cast<int>(getpid()), hostname);
    } catch (const std::bad_alloc&) {
        if (!cfg->quiet) {
            std::fprintf(stderr, "Error: Out of memory.\n");
        }
        return 1;
    }
    return 0;
}

// To be called before connecting: the will, the login and the protocol version travel in the
// CONNECT packet. Returns 1 at the first refused will or login, with the settings before it
// already applied; mosquitto_client_init then destroys the client.
int client_opts_set(struct mosquitto* mosq, MqttClientConfig* cfg) {
    if (mosq == nullptr || cfg == nullptr) {
        return 1;
    }
    if (!cfg->will_topic.empty()) {
        // The will payload is sent by its length; it must not reach past the text.
        const bool fits = cfg->will_payloadlen >= 0 &&
                          static_cast<size_t>(cfg->will_payloadlen) <= cfg->will_payload.size();
        // For the will payload "down" a length from 0 to 4 passes; 5 fails before libmosquitto is
        // called.
        if (!fits || mosquitto_will_set(mosq, cfg->will_topic.c_str(), cfg->will_payloadlen,
                                        cfg->will_payload.data(), cfg->will_qos,
                                        cfg->will_retain) != MOSQ_ERR_SUCCESS) {
            if (!cfg->quiet) {
                std::fprintf(stderr, "Error: Problem setting will.\n");
            }
            return 1;
        }
    }
    // Without a user name the password is not used, even when set. An empty password is passed as
    // null, which means no password instead of an empty one.
    if (!cfg->username.empty()) {
        if (mosquitto_username_pw_set(mosq, cfg->username.c_str(),
                                      cfg->password.empty() ? nullptr : cfg->password.c_str()) !=
            MOSQ_ERR_SUCCESS) {
            if (!cfg->quiet) {
                std::fprintf(stderr, "Error: Problem setting username and password.\n");
            }
            return 1;
        }
    }
    (void)mosquitto_int_option(mosq, MOSQ_OPT_SEND_MAXIMUM, cfg->max_inflight);
    (void)mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, cfg->protocol_version);
    return 0;
}

int mosquitto_client_init(MqttClientConfig* cfg, const char* id_base) {
    if (cfg == nullptr) {
        return 1;
    }
    // mosquitto_client_cleanup reads this flag to pair the library's init with one cleanup. It
    // stays set when a later step fails, so the cleanup is due after a failed init as well.
    if (!cfg->lib_initialized) {
        mosquitto_lib_init();
        cfg->lib_initialized = true;
    }
    if (client_id_generate(cfg, id_base) != 0) {
        return 1;
    }
    // mosquitto_new gives its reason only through errno, and a value left by an earlier call must
    // not be taken for it.
    errno = 0;
    cfg->mosq = mosquitto_new(cfg->id.c_str(), cfg->clean_session, cfg);
    if (cfg->mosq == nullptr) {
        if (!cfg->quiet) {
            if (errno == ENOMEM) {
                std::fprintf(stderr, "Error: Out of memory.\n");
            } else if (errno == EINVAL) {
                std::fprintf(stderr, "Error: invalid input parameters\n");
            }
        }
        return 1;
    }
    if (cfg->debug) {
        mosquitto_log_callback_set(cfg->mosq, on_log_callback);
        mosquitto_publish_callback_set(cfg->mosq, on_publish_callback);
        mosquitto_subscribe_callback_set(cfg->mosq, on_subscribe_callback);
    }
    // Set before any connection exists, so the first answer of the broker already finds its
    // callback.
    mosquitto_connect_callback_set(cfg->mosq, on_connect_callback);
    // on_message is read once, here: a handler put into the config later has no effect on this
    // client.
    mosquitto_message_callback_set(
        cfg->mosq, cfg->on_message != nullptr ? cfg->on_message : PrologueOnlyCallback);
    if (client_opts_set(cfg->mosq, cfg) != 0) {
        // No half-configured client is left behind.
        mosquitto_destroy(cfg->mosq);
        cfg->mosq = nullptr;
        return 1;
    }
    return 0;
}

// Returns 0 or libmosquitto's own code, which mosquitto_client_connect reduces to 1. Success means
// only that the network connection is made; whether the broker accepts the client is known later,
// in on_connect_callback.
int client_connect(struct mosquitto* mosq, MqttClientConfig* cfg) {
    if (mosq == nullptr || cfg == nullptr) {
        return MOSQ_ERR_INVAL;
    }
    const int rc =
        mosquitto_connect_bind(mosq, cfg->host.c_str(), cfg->port, cfg->keepalive,
                               cfg->bind_address.empty() ? nullptr : cfg->bind_address.c_str());
    if (rc > 0) {
        if (!cfg->quiet) {
            // With MOSQ_ERR_ERRNO the reason is in errno, which has to be read before another call
            // changes it; the other codes have a text of their own.
            if (rc == MOSQ_ERR_ERRNO) {
                char text[1024];
                // This is the strerror_r that returns the text. The text may lie outside the
                // buffer, so the returned pointer is printed, not the buffer.
                const char* shown = strerror_r(errno, text, sizeof text);
                std::fprintf(stderr, "Error: %s\n", shown);
            } else {
                std::fprintf(stderr, "Unable to connect (%s).\n", mosquitto_strerror(rc));
            }
            // Which broker: an operator must see where it was looked for.
            std::fprintf(stderr, "Broker %s port %d could not be reached\n", cfg->host.c_str(),
                         cfg->port);
        }
        return rc;
    }
    return 0;
}

int mosquitto_client_connect(MqttClientConfig* cfg) {
    if (cfg == nullptr || cfg->mosq == nullptr) {
        return 1;
    }
    if (client_connect(cfg->mosq, cfg) != 0) {
        return 1;
    }
    std::printf("Success: client_connect\n");
    std::printf("#######client_connect WAITING ...####\n");
    // The flag keeps a second call from starting another thread and tells the cleanup that there
    // is one to stop. The thread must run for the broker's answer to be read and the callbacks to
    // come.
    if (!cfg->network_thread_started.load() &&
        mosquitto_loop_start(cfg->mosq) == MOSQ_ERR_SUCCESS) {
        cfg->network_thread_started = true;
    }
    return 0;
}

// Sends cfg->message to cfg->topic once the broker has accepted the client; before that it returns
// 1 and queues nothing. A result of 0 means that libmosquitto has taken the message: at QoS 1 or 2
// the delivery completes later, under the id stored in cfg->mid.
int mosquitto_client_publish(MqttClientConfig* cfg) {
    if (cfg == nullptr) {
        return 1;
    }
    if (cfg->status.load() != STATUS_CONNACK_RECVD) {
        if (!cfg->quiet) {
            std::printf("mosquitto_client_publish: cfg->status != STATUS_CONNACK_RECVD\n");
        }
        return 1;
    }
    if (!cfg->quiet) {
        std::printf("mosquitto_client_publish: cfg->status == STATUS_CONNACK_RECVD\n");
    }
    // The payload goes by its length: never past the message text and its zero byte.
    if (cfg->msglen < 0 || static_cast<size_t>(cfg->msglen) > cfg->message.size() + 1) {
        if (!cfg->quiet) {
            std::fprintf(stderr, "Error: Message length %d is larger than the message.\n",
                         cfg->msglen);
        }
        return 1;
    }
    // A negative pub_qos means the common qos: pub_qos -1 with qos 2 publishes at 2, while pub_qos
    // 0 publishes at 0.
    const int qos = cfg->pub_qos >= 0 ? cfg->pub_qos : cfg->qos;
    const int rc = mosquitto_publish(cfg->mosq, &cfg->mid, cfg->topic.c_str(), cfg->msglen,
                                     cfg->message.c_str(), qos, cfg->retain);
    if (rc == MOSQ_ERR_SUCCESS) {
        return 0;
    }
    if (!cfg->quiet) {
        switch (rc) {
            case MOSQ_ERR_NOMEM:
                std::fprintf(stderr, "Error: Out of memory when trying to publish message.\n");
                break;
            case MOSQ_ERR_PROTOCOL:
                std::fprintf(stderr, "Error: Protocol error when communicating with broker.\n");
                break;
            case MOSQ_ERR_INVAL:
                std::fprintf(stderr, "Error: Invalid input. Does your topic contain '+' or '#'?\n");
                break;
            case MOSQ_ERR_NO_CONN:
                std::fprintf(stderr, "Error: Client not connected when trying to publish.\n");
                break;
            case MOSQ_ERR_PAYLOAD_SIZE:
                std::fprintf(stderr, "Error: Message payload is too large.\n");
                break;
            // Other codes print nothing; the caller still gets 1.
            default:
                break;
        }
    }
    return 1;
}

// Copies by length, so zero bytes inside the payload survive. A null message, a null payload or a
// length of 0 gives an empty string.
std::string PayloadBytes(const struct mosquitto_message* message) {
    if (message == nullptr || message->payload == nullptr || message->payloadlen <= 0)
        return std::string();
    return std::string(static_cast<const char*>(message->payload),
                       static_cast<size_t>(message->payloadlen));
}

// Returns 1 when the message passed the filters and its copy is in message_broker, 0 when it was
// filtered out or an argument was null, and -1 when the copy failed. Only after 1 does
// message_broker hold this message; after 0 it still holds an earlier one, if there was any. The
// payload itself is printed even when quiet is set, which removes only the details around it.
int mosquitto_client_message_prologue(MqttClientConfig* cfg,
                                      const struct mosquitto_message* message) {
    if (cfg == nullptr || message == nullptr) {
        return 0;
    }
    if (!cfg->quiet) {
        std::printf("on_message_callback:\n");
    }
    if (message->retain && cfg->no_retain) {
        return 0;
    }
    const char* topic = message->topic != nullptr ? message->topic : "";
    if (cfg->filter_out_count > 0) {
        // The same limit as in SubscribedCount. The test above has ruled out a negative count,
        // which the cast would turn into a huge number.
        const size_t count = static_cast<size_t>(cfg->filter_out_count) < cfg->filter_outs.size()
                                 ? static_cast<size_t>(cfg->filter_out_count)
                                 : cfg->filter_outs.size();
        for (size_t i = 0; i < count; ++i) {
            // Starts as false because the call's result is not looked at: a filter that
            // libmosquitto refuses then matches nothing.
            bool match = false;
            mosquitto_topic_matches_sub(cfg->filter_outs[i].c_str(), topic, &match);
            if (match) {
                return 0;
            }
        }
    }
    // Payloads are printed by their length: they need not end in a zero byte.
    // A text's terminating zero byte (which senders may count in the length)
    // is left out, and any other byte that is not printable (binary data) is
    // printed in a visible form, so the output stays text; a payload longer
    // than any message of this system is cut.
    std::string text = PayloadBytes(message);
    // Taken before the zero byte is removed, so that a payload of one zero byte does not count as
    // empty. In verbose form it prints the topic and a blank, while a payload of length 0 prints
    // "(null)".
    const bool empty = text.empty();
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    // A client's own cut, and never more than the longest message this
    // system publishes.
    const std::string shown =
        gw::VisibleText(text, std::min(cfg->shown_payload_chars, kShownPayloadChars));
    if (!cfg->verbose) {
        // Written with fputs because the text is outside data: a '%' in it must not be taken as a
        // format.
        std::fputs(shown.c_str(), stdout);
        if (cfg->eol) {
            std::putchar('\n');
        }
    } else if (empty) {
        if (cfg->eol) {
            std::printf("%s (null)\n", topic);
        }
    } else {
        std::printf("%s %s", topic, shown.c_str());
        if (cfg->eol) {
            std::putchar('\n');
        }
    }
    std::fflush(stdout);
    if (!cfg->quiet) {
        std::printf("mid = <%d>\n", message->mid);
        std::printf("topic = <%s>\n", topic);
        std::printf("payload = <%s>\n", shown.c_str());
        std::printf("payloadlen = <%d>\n", message->payloadlen);
        std::printf("qos = <%d>\n", message->qos);
        std::printf("retain = <%d>\n", message->retain ? 1 : 0);
    }
    // The earlier copy is freed first, because mosquitto_message_copy allocates a new topic and
    // payload and the old ones would be lost. Zeroing then removes the freed pointers, so that
    // after a failed copy neither the next message nor client_config_cleanup frees them again.
    // Before the first message the struct must therefore be zero.
    mosquitto_message_free_contents(&cfg->message_broker);
    std::memset(&cfg->message_broker, 0, sizeof cfg->message_broker);
    if (!cfg->quiet) {
        std::printf("Copy the contents of a mosquitto message to another message\n");
    }
    // libmosquitto frees the received message after the callback returns; this deep copy outlives
    // it.
    const int rc = mosquitto_message_copy(&cfg->message_broker, message);
    if (rc == MOSQ_ERR_SUCCESS) {
        if (!cfg->quiet) {
            const mosquitto_message& copy = cfg->message_broker;
            std::printf("Success: mosquitto_message_copy\n");
            std::printf("Mid = <%d>\n", copy.mid);
            std::printf("Topic = <%s>\n", copy.topic != nullptr ? copy.topic : "");
            // The copy holds the same bytes: shown as the payload above.
            std::printf("Payload = <%s>\n", shown.c_str());
            std::printf("Payloadlen = <%d>\n", copy.payloadlen);
            std::printf("Qos = <%d>\n", copy.qos);
            std::printf("Retain = <%d>\n", copy.retain ? 1 : 0);
        }
        return 1;
    }
    if (!cfg->quiet) {
        if (rc == MOSQ_ERR_INVAL) {
            std::fprintf(stderr, "Failure: input parameters were invalid\n");
        } else if (rc == MOSQ_ERR_NOMEM) {
            std::fprintf(stderr, "Failure: out of memory condition occurred\n");
        }
    }
    return -1;
}

// Empties the id, the topics, the outgoing message and the stored copy; host, login, will and the
// other settings stay. The callbacks use the topics and message_broker without a lock, so no
// network thread may be running.
void client_config_cleanup(MqttClientConfig* cfg) {
    if (cfg == nullptr) {
        return;
    }
    cfg->id.clear();
    cfg->id_prefix.clear();
    cfg->topic.clear();
    cfg->message.clear();
    cfg->msglen = 0;
    cfg->topics.clear();
    cfg->topic_count = 0;
    mosquitto_message_free_contents(&cfg->message_broker);
    std::memset(&cfg->message_broker, 0, sizeof cfg->message_broker);
}

// Gives everything back in reverse order of its making. Each step checks its own pointer or flag
// and resets it, so a second call finds nothing to release, and a call after a failed init
// releases just what was made.
void mosquitto_client_cleanup(MqttClientConfig* cfg) {
    if (cfg == nullptr) {
        return;
    }
    if (cfg->mosq != nullptr) {
        // The network thread uses the client: end it before the client goes.
        if (cfg->network_thread_started.exchange(false)) {
            // Without force, mosquitto_loop_stop waits for the thread to end, and the thread ends
            // only after a disconnect, so the disconnect comes first.
            mosquitto_disconnect(cfg->mosq);
            mosquitto_loop_stop(cfg->mosq, false);
        }
        mosquitto_destroy(cfg->mosq);
        cfg->mosq = nullptr;
    }
    // Comes after the destroy, because the library must outlive its clients.
    if (cfg->lib_initialized) {
        cfg->lib_initialized = false;
        mosquitto_lib_cleanup();
    }
    client_config_cleanup(cfg);
}

namespace {

// The callbacks' work; the callbacks below run it inside the fence.
void on_connect_callback_body(struct mosquitto* mosq, void* obj, int rc) {
    MqttClientConfig* cfg = ConfigOf(obj);
    if (cfg == nullptr) {
        return;
    }
    if (!cfg->quiet) {
        std::printf("on_connect_callback:\n");
    }
    // A refusal leaves the status as it was, so a client that was never accepted cannot publish.
    if (rc != 0) {
        if (!cfg->quiet) {
            std::fprintf(stderr, "%s\n", mosquitto_connack_string(rc));
        }
        return;
    }
    if (!cfg->quiet) {
        std::printf("Connect Success:\n");
    }
    cfg->status = STATUS_CONNACK_RECVD;
    std::printf("topic_count : %d\n", cfg->topic_count);
    // The network thread reconnects by itself after a lost connection, and this runs again for
    // each accepted connection. The topics are therefore subscribed anew every time; with a clean
    // session the broker has forgotten them.
    const size_t count = SubscribedCount(cfg);
    for (size_t i = 0; i < count; ++i) {
        const std::string& topic = cfg->topics[i];
        if (topic.empty()) {
            // The broker drops a client that subscribes to an empty topic.
            std::printf("Skipping empty subscribe topic in slot %zu\n", i + 1);
            continue;
        }
        (void)mosquitto_subscribe(mosq, nullptr, topic.c_str(), cfg->qos);
    }
}

void on_log_callback_body(struct mosquitto* /*mosq*/, void* /*obj*/, int /*level*/,
                          const char* str) {
    // Needs no config, so library log lines appear even when quiet is set.
    std::printf("%s\n", str != nullptr ? str : "");
}

void on_publish_callback_body(struct mosquitto* /*mosq*/, void* obj, int mid) {
    MqttClientConfig* cfg = ConfigOf(obj);
    if (cfg != nullptr && !cfg->quiet) {
        std::printf("on_publish_callback:mid = %d\n", mid);
    }
}

void on_subscribe_callback_body(struct mosquitto* /*mosq*/, void* obj, int mid, int qos_count,
                                const int* granted_qos) {
    MqttClientConfig* cfg = ConfigOf(obj);
    if (cfg == nullptr || cfg->quiet) {
        return;
    }
    // The first QoS is printed before the loop, so that commas fall only between values: mid 7
    // with 1, 0 and 2 granted gives "Subscribed (mid: 7): 1, 0, 2". A null list or a count of 0
    // prints 0.
    std::printf("Subscribed (mid: %d): %d", mid, qos_count > 0 && granted_qos ? granted_qos[0] : 0);
    for (int i = 1; i < qos_count && granted_qos != nullptr; ++i) {
        std::printf(", %d", granted_qos[i]);
    }
    std::printf("\n");
}

}  // namespace

// An exception must not leave a callback, since it would unwind through libmosquitto's C code. The
// work therefore runs inside the fence, here and in the callbacks below.
void on_connect_callback(struct mosquitto* mosq, void* obj, int rc) {
    CallbackFence(ReportCallbackFailureLine, [&] { on_connect_callback_body(mosq, obj, rc); });
}

void on_log_callback(struct mosquitto* mosq, void* obj, int level, const char* str) {
    CallbackFence(ReportCallbackFailureLine, [&] { on_log_callback_body(mosq, obj, level, str); });
}

void on_publish_callback(struct mosquitto* mosq, void* obj, int mid) {
    CallbackFence(ReportCallbackFailureLine, [&] { on_publish_callback_body(mosq, obj, mid); });
}

// Installed only when debug is set, like the log and publish callbacks: it traces the broker's
// answer, and no state depends on it.
void on_subscribe_callback(struct mosquitto* mosq, void* obj, int mid, int qos_count,
                           const int* granted_qos) {
    CallbackFence(ReportCallbackFailureLine,
                  [&] { on_subscribe_callback_body(mosq, obj, mid, qos_count, granted_qos); });
}
