#include "mqtt_forwarder/broker_bridge.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "common/callback_fence.h"
#include "common/mqtt_client.h"
#include "common/mqtt_helpers.h"
#include "common/root_path.h"
#include "common/unique_handle.h"
#include "forwarding/shared_utilities.h"
#include "mqtt_forwarder/ostrel_log.h"

namespace gw::mqtt {

OstrelFlagsRecord OstrelFlags;

namespace {

// The two clients while mosquitto_clients_start owns them (BridgeClients);
// nullptr before and after.
struct mosquitto* mosq1 = nullptr;
struct mosquitto* mosq2 = nullptr;
BridgeSettings g_settings;  // copied once before either loop runs

// The two client records of one run. The publish functions and callbacks
// reach the clients through mosq1/mosq2, which are cleared before the clients
// are destroyed.
struct BridgeClients {
    MqttClientConfig local;
    MqttClientConfig external;
    BridgeClients() = default;
    ~BridgeClients() {
        mosq1 = mosq2 = nullptr;
        mosquitto_client_cleanup(&external);
        mosquitto_client_cleanup(&local);
    }
    BridgeClients(const BridgeClients&) = delete;
    BridgeClients& operator=(const BridgeClients&) = delete;
};

// Confirmations of the external broker (on_publish_mosq2) for QoS 1/2
// records. The message ids of the latest confirmations are kept in a short
// ring, so a confirmation that arrives before the publisher starts waiting for
// it is not missed; ids repeat only after 65535 publishes.
std::mutex confirm_mutex;  // guards confirmed_mids
std::condition_variable confirm_cond;
std::deque<int> confirmed_mids;
constexpr size_t kConfirmedMidsKept = 64;

// Back-off of the external reconnects: 1 s doubling up to 30 s, back to 1 s
// after an accepted connection.
std::atomic<int> reconnect_delay_s{1};
constexpr int kReconnectDelayMaxS = 30;

void LogAndPrintError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    FileLogger(text);
}

void ReportCallbackFailure(const char* what) {
    LogAndPrintError(std::string("Error: MQTT callback failed: ") + what);
}

// OpenSSL asks for the pass phrase of an encrypted private key here. No pass
// phrase is configured, so the key cannot be used: say so and fail at once
// instead of letting OpenSSL prompt on a terminal nobody watches.
int PassPhraseCallback(char* /*buf*/, int /*size*/, int /*rwflag*/, void* /*userdata*/) {
    CallbackFence(ReportCallbackFailure, [] {
        LogAndPrintError("Error: the client private key " + g_settings.external->PrivateKeyPath +
                         " is encrypted and no pass phrase is configured; the external broker "
                         "connection cannot be made");
    });
    return 0;
}

// The library's own account of a failure (the TLS library's reason for a
// refused handshake, such as a failed certificate verification), kept from
// mosq2's log callback until the failure is logged.
std::mutex library_error_mutex;  // guards library_error
std::string library_error;

void on_log_mosq2(struct mosquitto* /*mosq*/, void* /*obj*/, int level, const char* text) {
    CallbackFence(ReportCallbackFailure, [&] {
        if (text == nullptr || (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0)
            return;
        std::lock_guard<std::mutex> lock(library_error_mutex);
        // Each reason once, however often the library repeats it.
        if (library_error.size() < 1000 && library_error.find(text) == std::string::npos)
            library_error += (library_error.empty() ? "" : "; ") + std::string(text);
    });
}

// " (reason)" with what the library said since the last call, or "".
std::string TakeLibraryError() {
    std::lock_guard<std::mutex> lock(library_error_mutex);
    std::string reason = library_error.empty() ? "" : " (" + library_error + ")";
    library_error.clear();
    return reason;
}

// A TLS file that the set-up will not be able to use, named with the key
// that configures it, where it was looked for and why: the library itself
// only answers "invalid arguments".
bool TlsFileUsable(const std::string& path, const char* key) {
    std::string cause;
    if (path.empty()) {
        cause = std::string(key) + " is not set in " + WhereLooked(kExternalBrokerCfg);
    } else {
        if (gw::UniqueFile(std::fopen(RootPath(path).c_str(), "r"))) {
            return true;
        }
        cause = std::string("cannot read ") + key + " " + WhereLooked(path) + ": " +
                std::strerror(errno);
    }
    LogAndPrintError("Error: TLS set-up of the external broker connection: " + cause);
    return false;
}

// "Error: <what> (<rc> - <library text>).<reason>", printed and logged.
void ReportTlsFailure(const char* what, int rc, const std::string& reason = "") {
    LogAndPrintError(std::string("Error: ") + what + " (" + std::to_string(rc) + " - " +
                     mosquitto_strerror(rc) + ")." + reason);
}

int SetTlsVerification() {
    // Peer verification on, whatever the library's defaults.
    int rc = mosquitto_tls_opts_set(mosq2, 1, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_tls_insecure_set(mosq2, false);
    if (rc != MOSQ_ERR_SUCCESS) {
        ReportTlsFailure("Unable to set TLS insecure option", rc);
        return 1;
    }
    std::printf("TLS set secure successfully\n");
    return 0;
}

// Credentials and TLS of the external client. TLS is the gateway's security
// boundary: the server certificate and its host name are always verified, and
// the user name and password never travel without TLS.
int SetUpExternalSecurity(const BrokerConfig& ext) {
    if (ext.enable_username_password == 1) {
        std::printf("mosq2_external_cfg.username : %s\n", ext.username.c_str());
        if (ext.enable_tls_ca_certificate == 1) {
            if (mosquitto_username_pw_set(mosq2, ext.username.c_str(), ext.password.c_str()) !=
                MOSQ_ERR_SUCCESS) {
                LogAndPrintError("Error: Problem setting username and password.");
                return 1;
            }
            if (!TlsFileUsable(ext.rootCAPath, "rootCAPath"))
                return 1;
            const std::string ca = RootPath(ext.rootCAPath);
            const int rc = mosquitto_tls_set(mosq2, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
            if (rc != MOSQ_ERR_SUCCESS) {
                ReportTlsFailure("Unable to set TLS options", rc);
                return 1;
            }
            std::printf("TLS set successfully\n");
            return SetTlsVerification();
        }
        if (ext.enable_plain_text_connection == 1) {
            const std::string warning =
                "WARNING: the external broker connection runs without TLS "
                "(enable_plain_text_connection = 1): records and commands travel unencrypted and "
                "the server is not authenticated; the user name and password are not sent";
            std::printf("%s\n", warning.c_str());
            FileLogger(warning);
            return 0;
        }
        LogAndPrintError(
            "Error: the external broker connection needs TLS: set enable_tls_ca_certificate = 1 "
            "(or enable_plain_text_connection = 1 for a lab set-up without TLS)");
        return 1;
    }
    const bool usable = TlsFileUsable(ext.rootCAPath, "rootCAPath") &
                        TlsFileUsable(ext.ClientCertificatePath, "ClientCertPath") &
                        TlsFileUsable(ext.PrivateKeyPath, "PrivateKeyPath");
    if (!usable) {
        std::printf("TLS set result : %d\n", MOSQ_ERR_INVAL);
        return 1;
    }
    const std::string ca = RootPath(ext.rootCAPath);
    const std::string cert = RootPath(ext.ClientCertificatePath);
    const std::string key = RootPath(ext.PrivateKeyPath);
    const int rc = mosquitto_tls_set(mosq2, ca.c_str(), nullptr, cert.c_str(), key.c_str(),
                                     PassPhraseCallback);
    std::printf("TLS set result : %d\n", rc);
    if (rc != MOSQ_ERR_SUCCESS) {
        ReportTlsFailure("Unable to set TLS options", rc, TakeLibraryError());
        return 1;
    }
    return SetTlsVerification();
}

// True from an accepted connection until its loss has been logged, so each
// loss is logged once, whichever of the disconnect callback and the loop sees
// it first.
std::atomic<bool> external_link_up{false};

void ReportExternalLoss(int rc) {
    if (!external_link_up.exchange(false)) {
        // Never accepted yet: the attempt itself failed (a TLS handshake
        // that the network loop completes, for example); say why.
        const std::string why = "External broker connect failed (" + std::to_string(rc) + " - " +
                                mosquitto_strerror(rc) + ")" + TakeLibraryError();
        std::fprintf(stderr, "%s\n", why.c_str());
        FileLogger(why);
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line, "External broker connection lost (%d - %s)", rc,
                  mosquitto_strerror(rc));
    const std::string text = line + TakeLibraryError() + "; reconnecting";
    std::printf("%s\n", text.c_str());
    FileLogger(text);
}

void MarkExternalDisconnected() {
    OstrelFlags.c8_ExtBrokerConnectedFlag = 0;
    std::lock_guard<std::mutex> lock(confirm_mutex);
    confirm_cond.notify_all();
}

// Subscribes every configured (non-empty) topic of `broker`; `label` names
// the configuration in the printed lines. `qos_of` (nullptr: the configured
// sub_qos) gives each slot's QoS.
void SubscribeAll(struct mosquitto* mosq, const BrokerConfig& broker, const char* label,
                  int (*qos_of)(size_t slot, int configured_qos) = nullptr) {
    for (size_t i = 0; i < broker.sub_topic.size(); ++i) {
        if (broker.sub_topic[i].empty())
            continue;
        std::printf("Subscribing %s.sub_topic[%zu] : %s\n", label, i, broker.sub_topic[i].c_str());
        const int qos = qos_of != nullptr ? qos_of(i, broker.sub_qos) : broker.sub_qos;
        const int src = mosquitto_subscribe(mosq, nullptr, broker.sub_topic[i].c_str(), qos);
        std::printf("subscribe[%zu] rc : %d\n", i, src);
    }
}

std::atomic<bool> external_loop_stop{false};

// The external client's network loop. libmosquitto's own loop ends for good on
// TLS, protocol and similar errors of a live connection; this one logs every
// loss and reconnects with back-off for the life of the process.
void ExternalLoop() {
    while (!external_loop_stop) {
        const int rc = mosquitto_loop(mosq2, 1000, 1);
        if (rc == MOSQ_ERR_SUCCESS)
            continue;
        MarkExternalDisconnected();
        ReportExternalLoss(rc);
        const int delay = reconnect_delay_s.load();
        for (int i = 0; i < delay * 10 && !external_loop_stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reconnect_delay_s = std::min(delay * 2, kReconnectDelayMaxS);
        if (external_loop_stop)
            break;
        const int rrc = mosquitto_reconnect(mosq2);
        std::printf(" res_mosq2_reconnect : %d\n", rrc);
        if (rrc != MOSQ_ERR_SUCCESS) {
            const std::string text = "res_mosq2_reconnect : " + std::to_string(rrc) + " (" +
                                     mosquitto_strerror(rrc) + ")" + TakeLibraryError();
            std::fprintf(stderr, "%s\n", text.c_str());
            FileLogger(text);
        }
    }
}

}  // namespace

void CheckNWKEvent(const std::string& message) {
    gw::fwd::CheckNWKEvent(message, OstrelFlags.c8_NWKUPFlag, OstrelFlags.c8_NWKDNFlag,
                           "OstrelFlags");
}

bool IsRelayableCommandTopic(const BrokerConfig& external, const std::string& topic) {
    bool subscribed = false;
    for (const auto& filter : external.sub_topic) {
        bool match = false;
        if (!filter.empty() &&
            mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &match) ==
                MOSQ_ERR_SUCCESS &&
            match) {
            subscribed = true;
            break;
        }
    }
    if (!subscribed)
        return false;
    return std::none_of(external.pub_topic.begin(), external.pub_topic.end(),
                        [&](const std::string& own) { return !own.empty() && own == topic; });
}

int PublishLocal(const std::string& topic, const std::string& payload, int qos, bool retain) {
    if (mosq1 == nullptr)
        return MOSQ_ERR_INVAL;
    return mosquitto_publish(mosq1, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retain);
}

int PublishExternal(const std::string& topic, const std::string& payload, int qos, bool retain) {
    if (mosq2 == nullptr)
        return MOSQ_ERR_INVAL;
    return mosquitto_publish(mosq2, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retain);
}

int PublishExternalRecord(const std::string& topic, const std::string& payload, int qos,
                          bool retain) {
    if (mosq2 == nullptr)
        return MOSQ_ERR_INVAL;
    // Never hand a record to the client while the link is down: it would sit
    // in memory, be reported as sent and be lost with the next restart.
    if (OstrelFlags.c8_ExtBrokerConnectedFlag == 0)
        return MOSQ_ERR_NO_CONN;
    int mid = 0;
    const int rc = mosquitto_publish(mosq2, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS || qos == 0)
        return rc;
    std::unique_lock<std::mutex> lock(confirm_mutex);
    auto confirmed = [&] {
        return std::find(confirmed_mids.begin(), confirmed_mids.end(), mid) != confirmed_mids.end();
    };
    confirm_cond.wait_for(lock, std::chrono::milliseconds(g_settings.confirm_timeout_ms), [&] {
        return confirmed() || OstrelFlags.c8_ExtBrokerConnectedFlag == 0;
    });
    if (confirmed()) {
        confirmed_mids.erase(std::find(confirmed_mids.begin(), confirmed_mids.end(), mid));
        return MOSQ_ERR_SUCCESS;
    }
    return OstrelFlags.c8_ExtBrokerConnectedFlag == 0 ? MOSQ_ERR_CONN_LOST : MOSQ_ERR_UNKNOWN;
}

void on_connect_mosq1(struct mosquitto* mosq, void* /*obj*/, int rc) {
    CallbackFence(ReportCallbackFailure, [&] {
        std::printf("On connect mosq1\n");
        if (g_settings.enable_mqtt_command != 0)
            return;
        if (rc != 0) {
            std::fprintf(stderr, "%s\n", mosquitto_connack_string(rc));
            return;
        }
        SubscribeAll(mosq, *g_settings.local, "mosq1_local_cfg", g_settings.local_sub_qos);
    });
}

void on_connect_mosq2(struct mosquitto* mosq, void* /*obj*/, int rc) {
    CallbackFence(ReportCallbackFailure, [&] {
        std::printf("On connect mosq2\n");
        if (rc != 0) {
            OstrelFlags.c8_ExtBrokerConnectedFlag = 0;
            std::fprintf(stderr, "%s\n", mosquitto_connack_string(rc));
            FileLogger(std::string("External broker refused the connection: ") +
                       mosquitto_connack_string(rc));
            return;
        }
        SubscribeAll(mosq, *g_settings.external, "mosq2_external_cfg");
        reconnect_delay_s = 1;
        external_link_up = true;
        OstrelFlags.c8_ExtBrokerConnectedFlag = 1;
        FileLogger("Connected to the external broker");
    });
}

void on_disconnect_mosq2(struct mosquitto* /*mosq*/, void* /*obj*/, int rc) {
    CallbackFence(ReportCallbackFailure, [&] {
        std::printf("On disconnect mosq2 : %d\n", rc);
        MarkExternalDisconnected();
        ReportExternalLoss(rc);
    });
}

void on_publish_mosq2(struct mosquitto* /*mosq*/, void* /*obj*/, int mid) {
    CallbackFence(ReportCallbackFailure, [&] {
        std::lock_guard<std::mutex> lock(confirm_mutex);
        confirmed_mids.push_back(mid);
        if (confirmed_mids.size() > kConfirmedMidsKept)
            confirmed_mids.pop_front();
        confirm_cond.notify_all();
    });
}

void on_message_mosq2(struct mosquitto* /*mosq*/, void* /*obj*/,
                      const struct mosquitto_message* msg) {
    CallbackFence(ReportCallbackFailure, [&] {
        if (msg == nullptr || msg->topic == nullptr)
            return;
        const std::string topic = msg->topic;
        const std::string text = PayloadText(msg);
        const std::string shown = gw::fwd::ShownText(text);
        const std::string shown_topic = gw::fwd::ShownText(topic);
        std::printf("On message external broker\n");
        std::printf("Message received from external broker : %s\n", shown.c_str());
        std::printf("Topic received from external broker : %s\n", shown_topic.c_str());
        FileLogger("Message received with Topic : " + shown_topic +
                   " from External broker : " + shown + "\n");
        if (!IsRelayableCommandTopic(*g_settings.external, topic)) {
            const std::string line = "Message on " + shown_topic +
                                     " not relayed: the topic is one of the forwarder's own "
                                     "publish topics or matches no subscribe topic";
            std::printf("%s\n", line.c_str());
            FileLogger(line);
            return;
        }
        const std::string* command_topic = TopicAt(g_settings.local->pub_topic, 6);
        if (command_topic == nullptr) {
            const std::string line = "No internalBrokerPubTopic_6 configured: command not relayed";
            std::printf("%s\n", line.c_str());
            FileLogger(line);
            return;
        }
        std::printf("mosq1_local_cfg.pub_topic[6] : %s\n", command_topic->c_str());
        // Never retained: a stored command would run again at every resubscription
        // of the command processor.
        const int rc = PublishLocal(*command_topic, text, msg->qos, false);
        std::printf("publish command to command processor result : %d\n", rc);
    });
}

namespace {

// One client record from a broker's settings. The wrapper stays quiet: the
// forwarder reports its connections in its own lines. The in-flight limit is
// the library's own.
void FillClient(MqttClientConfig& cfg, const BrokerConfig& broker, bool clean_session) {
    cfg.host = broker.host;
    cfg.port = broker.port;
    cfg.keepalive = broker.keepalive;
    cfg.clean_session = clean_session;
    cfg.max_inflight = 20;
    cfg.quiet = true;
}

// The local client's bring-up: one connect whatever its result (the local
// loop connects again by itself), the loop run later on the main thread.
int BringUpLocal(MqttClientConfig& cfg, const BridgeSettings& settings) {
    FillClient(cfg, *settings.local, false);
    // A persistent session under a fixed id: the rows the collector publishes
    // while the forwarder restarts wait at the broker (the HTTP forwarder may
    // acknowledge them meanwhile, and the collector would not send them
    // again).
    cfg.id = client_id_stable("OstrelApp");
    cfg.on_message = settings.on_message_mosq1;
    MqttBringUp steps;
    steps.id_base = "OstrelApp";
    steps.success_lines = false;
    steps.prepare = [](MqttClientConfig* c) {
        mosq1 = c->mosq;
        // Its own connect-time lines, and no subscription at all while
        // EnableMQTTCommand is set.
        mosquitto_connect_callback_set(c->mosq, on_connect_mosq1);
        return 0;
    };
    steps.retry.report = [](int rc) {
        std::printf(" res_mosq1_connect : %d\n", rc);
        FileLogger("res_mosq1_connect : " + std::to_string(rc) + "\n");
    };
    steps.connect_may_fail = true;
    steps.own_loop = true;
    return mosquitto_client_bring_up(&cfg, steps);
}

// The external client's set-up before its first connect: callbacks and
// security; then the local client comes up, so that a security failure leaves
// nothing connected. 0, or 1 (its lines printed and logged).
int PrepareExternal(MqttClientConfig* cfg, MqttClientConfig& local,
                    const BridgeSettings& settings) {
    // The external broker names this client (an empty id with a clean
    // session): the client is set up anew without the id the wrapper made.
    if (mosquitto_reinitialise(cfg->mosq, nullptr, true, cfg) != MOSQ_ERR_SUCCESS) {
        LogAndPrintError("Error: Out of memory.");
        return 1;
    }
    mosq2 = cfg->mosq;
    mosquitto_connect_callback_set(mosq2, on_connect_mosq2);
    mosquitto_disconnect_callback_set(mosq2, on_disconnect_mosq2);
    mosquitto_publish_callback_set(mosq2, on_publish_mosq2);
    mosquitto_message_callback_set(mosq2, on_message_mosq2);
    // Only the library's errors and warnings are kept, to be logged with the
    // failure they explain; nothing of the connection's content passes here.
    mosquitto_log_callback_set(mosq2, on_log_mosq2);
    if (SetUpExternalSecurity(*settings.external) != 0)
        return 1;
    if (BringUpLocal(local, settings) != 0) {
        LogAndPrintError("Error: Out of memory.");
        return 1;
    }
    return 0;
}

}  // namespace

int mosquitto_clients_start(const BridgeSettings& settings) {
    g_settings = settings;
    const BrokerConfig& local = *settings.local;
    const BrokerConfig& ext = *settings.external;
    if (local.keepalive > 0)
        g_settings.confirm_timeout_ms =
            std::min(g_settings.confirm_timeout_ms, local.keepalive * 1000 / 3);
    std::printf("Log File:%s\n", OstrelLogPath().c_str());
    std::printf("mosq2_external_cfg.host  : %s\n", ext.host.c_str());
    std::printf("mosq2_external_cfg.port: %d\n", ext.port);
    std::printf("mosq2_external_cfg.keepalive : %d\n", ext.keepalive);
    std::printf("mosq1_local_cfg.host  : %s\n", local.host.c_str());
    std::printf("mosq1_local_cfg.port: %d\n", local.port);
    std::printf("mosq1_local_cfg.keepalive : %d\n", local.keepalive);

    // Every return below destroys both clients and then cleans the library up.
    BridgeClients clients;
    FillClient(clients.external, ext, true);
    MqttBringUp steps;
    steps.id_base = "OstrelApp";
    steps.success_lines = false;
    steps.prepare = [&](MqttClientConfig* cfg) {
        return PrepareExternal(cfg, clients.local, settings);
    };
    // Retried until connected: without the server there is nothing to
    // forward to.
    steps.retry.attempts = 0;
    steps.retry.report = [](int rc) {
        std::printf(" res_mosq2_connect : %d\n", rc);
        FileLogger("res_mosq2_connect : " + std::to_string(rc) + "\n");
        if (rc == MOSQ_ERR_SUCCESS)
            return;
        // Why: the network, the name lookup, or the TLS handshake (with the
        // TLS library's reason, such as a certificate that failed
        // verification), not only a number.
        const std::string why = "External broker connect failed (" + std::to_string(rc) + " - " +
                                mosquitto_strerror(rc) + ")" + TakeLibraryError();
        std::fprintf(stderr, "%s\n", why.c_str());
        FileLogger(why);
        OstrelFlags.c8_ExtBrokerConnectedFlag = 0;
    };
    steps.retry.pause = [&] {
        std::this_thread::sleep_for(std::chrono::seconds(settings.external_retry_seconds));
    };
    // Its loop is ExternalLoop, supervised; the local loop runs on this
    // thread. Both clients are used from both threads (records and responses
    // out from the main thread, commands in from the external thread).
    steps.own_loop = true;
    if (mosquitto_client_bring_up(&clients.external, steps) != 0) {
        if (clients.external.mosq == nullptr)
            LogAndPrintError("Error: Out of memory.");
        return 1;
    }

    std::thread external(ExternalLoop);
    const int rc = mosquitto_loop_forever(mosq1, -1, 1);
    const std::string line = "Local broker loop ended (" + std::to_string(rc) + " - " +
                             mosquitto_strerror(rc) + "); forwarding stopped";
    std::printf("%s\n", line.c_str());
    FileLogger(line);
    external_loop_stop = true;
    external.join();
    MarkExternalDisconnected();
    return 0;
}

}  // namespace gw::mqtt
