#include "http_forwarder/quenby_mqtt.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "common/callback_fence.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"
#include "forwarding/shared_utilities.h"

namespace gw::http {

// DbPackets are taken at QoS 1 and acknowledgements published at QoS 2: see
// the header.
const MqttClientDefaults kQuenbyClientDefaults = {1883, 20, 60, true, true, 3, 1, 2, "127.0.0.1"};

namespace {

// How long an acknowledgement may take to be confirmed by the broker.
constexpr std::chrono::seconds kAckConfirmWait{3};
// How much of the gap the broker tolerates is kept free for the record's
// work besides its transfers: the acknowledgement's confirmation, the
// document, the log lines.
constexpr int kRecordWorkMarginSeconds = 8;

// The acknowledgements' own connection to the broker (clean session, its own
// network thread). An acknowledgement published through the connection that
// takes the DbPackets would leave behind the PUBACK of its DbPacket, and the
// library may hold it back further (in-flight limit, QoS 2 handshake): a kill
// then would lose the acknowledgement of a row the broker already counts
// delivered. Here the record's handling waits until the broker has confirmed
// the acknowledgement (PUBCOMP), and only then lets the PUBACK go.
class AckConnection {
  public:
    // Creates the client with the host, port and keepalive of the client
    // that takes the DbPackets. 0, or -1 when it cannot be created.
    int Create(const MqttClientConfig& records_client) {
        mosquitto_client_config_init(&cfg_, kQuenbyClientDefaults);
        cfg_.host = records_client.host;
        cfg_.port = records_client.port;
        cfg_.keepalive = records_client.keepalive;
        cfg_.clean_session = true;  // nothing of it must outlive the process
        cfg_.debug = false;
        if (mosquitto_client_init(&cfg_, "QuenbyAck") != 0)
            return -1;
        mosquitto_publish_callback_set(cfg_.mosq, OnPublished);
        // Each record waits for its acknowledgement's handshake: its small
        // packets leave at once.
        (void)mosquitto_int_option(cfg_.mosq, MOSQ_OPT_TCP_NODELAY, 1);
        return 0;
    }

    // Connects and starts the client's network thread, which connects again
    // by itself after a lost connection. 0, or -1 when the broker cannot be
    // reached.
    int Connect() { return mosquitto_client_connect(&cfg_) == 0 ? 0 : -1; }

    // Publishes the acknowledgement at QoS 2 and waits until the broker has
    // confirmed it. 0 when confirmed, 1 otherwise (the library's error text
    // printed).
    int Publish(const std::string& topic, const std::string& payload) {
        const auto until = std::chrono::steady_clock::now() + kAckConfirmWait;
        while (cfg_.status.load() != STATUS_CONNACK_RECVD &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::unique_lock<std::mutex> lock(confirmed_mutex_);
        const int rc = mosquitto_client_publish_text(&cfg_, topic, payload);
        if (rc != 0)
            return 1;
        const int mid = cfg_.mid;
        confirmed_.erase(mid);  // a confirmation of an earlier use of the id
        if (!confirmed_ready_.wait_until(lock, until, [&] { return confirmed_.count(mid) > 0; })) {
            printf("Acknowledgement mid %d not confirmed by the broker\n", mid);
            return 1;
        }
        confirmed_.erase(mid);
        return 0;
    }

    void Stop() { mosquitto_client_cleanup(&cfg_); }

  private:
    static void OnPublished(struct mosquitto* /*mosq*/, void* obj, int mid);

    MqttClientConfig cfg_;
    std::mutex confirmed_mutex_;  // guards confirmed_
    std::condition_variable confirmed_ready_;
    std::set<int> confirmed_;
};

AckConnection g_acks;

void AckConnection::OnPublished(struct mosquitto* /*mosq*/, void* /*obj*/, int mid) {
    printf("on_publish_callback:mid = %d\n", mid);
    {
        std::lock_guard<std::mutex> lock(g_acks.confirmed_mutex_);
        g_acks.confirmed_.insert(mid);
    }
    g_acks.confirmed_ready_.notify_all();
}

// Runs inside the message callback: one record at a time, in arrival order.
void HandleMessage(QuenbyContext& context, const ReceivedMessage& message) {
    FileLogger(ShownText(message.topic));
    FileLogger(ShownText(message.payload));
    const auto& topics = context.config.MosquittoClientcfg.SubscribeTopic;
    bool record_topic = false;
    for (const SourceSlot& slot : SourceSlots()) {
        const std::string& topic = topics[static_cast<size_t>(slot.subscribe_slot - 1)];
        if (topic.empty() || topic != message.topic) {
            continue;
        }
        record_topic = true;
        switch (slot.source) {
            case Source::kRS485:
                printf("Consolidated HTTP RS485 Data\n");
                break;
            case Source::kDIO:
                printf("DIO Data Received \n");
                break;
            case Source::kSNMP:
                printf("SNMP Data Received \n");
                break;
            default:
                printf("%s Data Received \n", SourceName(slot.source));
        }
        try {
            qv_handle_sub_data(context, slot, message.payload);
        } catch (const std::exception& e) {
            // Nothing may leave the callback: the record is simply not
            // acknowledged, and the collector sends it again.
            printf("Record on %s not handled: %s\n", ShownText(message.topic).c_str(), e.what());
        }
    }
    if (!record_topic) {
        printf("Message on %s is not a record topic of this forwarder\n",
               ShownText(message.topic).c_str());
    }
}

void LogLine(const char* text) {
    FileLogger(text);
}

void ReportMessageFailure(const char* what) {
    printf("Failure: message on the network thread: %s\n", what);
}

void on_message_callback(struct mosquitto* /*mosq*/, void* obj,
                         const struct mosquitto_message* message) {
    CallbackFence(ReportMessageFailure, [&] {
        auto* cfg = static_cast<MqttClientConfig*>(obj);
        if (cfg == nullptr || message == nullptr) {
            return;
        }
        printf("on_message_callback:\n");
        auto* context = static_cast<QuenbyContext*>(cfg->app_data);
        if (context == nullptr || mosquitto_client_message_prologue(cfg, message) != 1) {
            return;  // dropped, or the copy failed: no acknowledgement
        }
        // The broker counts the DbPacket delivered only once this returns
        // (see the header), so a kill meanwhile leaves it with the broker.
        HandleMessage(*context, ReceivedMessageOf(message));
    });
}

}  // namespace

int qv_mosquitto_initialization(MqttClientConfig& cfg, QuenbyContext& context) {
    mosquitto_client_config_init(&cfg, kQuenbyClientDefaults);
    // A persistent session under a fixed id: the rows the collector publishes
    // while the forwarder restarts wait at the broker (the MQTT forwarder may
    // acknowledge them meanwhile, and the collector would not send them
    // again).
    cfg.id = client_id_stable("QuenbyApp");
    cfg.clean_session = false;
    cfg.debug = true;
    cfg.quiet = false;
    cfg.shown_payload_chars = kShownTextChars;
    // Quenby_sub_client_config_load: the configured subscribe topics, which
    // the check below validates and every connection subscribes.
    const MosquittoClientSettings& mqtt = context.config.MosquittoClientcfg;
    const size_t count = std::min<size_t>(mqtt.NoOfSubscribeTopics, kMaxTopics);
    cfg.topics.assign(mqtt.SubscribeTopic.begin(), mqtt.SubscribeTopic.begin() + count);
    cfg.topic_count = static_cast<int>(count);
    for (const SourceSlot& slot : SourceSlots()) {
        const std::string& topic =
            mqtt.SubscribeTopic[static_cast<size_t>(slot.subscribe_slot - 1)];
        if (topic.find_first_of("+#") != std::string::npos) {
            printf(
                "Warning: SubscribeTopic%d '%s' holds a wildcard; %s records are matched by "
                "exact topic text and will not be handled\n",
                slot.subscribe_slot, topic.c_str(), SourceName(slot.source));
        }
    }
    context.publish_ack = [](const std::string& topic, const std::string& payload) {
        return g_acks.Publish(topic, payload) == 0 ? 0 : -1;
    };
    cfg.on_message = on_message_callback;
    cfg.app_data = &context;
    // While a record is handled the client writes nothing to the broker, which
    // drops a client it has not heard from for one and a half keepalives; the
    // client may have been silent for up to one keepalive when the record
    // came. The record's transfers together get the rest, less a margin.
    context.transfer_budget = std::chrono::seconds(
        std::max(1, cfg.keepalive * 3 / 2 - cfg.keepalive - kRecordWorkMarginSeconds));

    MqttBringUp steps;
    steps.id_base = "QuenbyApp";
    steps.check_label = "qv_mosquitto_client_topic_check";
    steps.check_publish_topic = false;  // only the subscribe topics are the client's own
    steps.mode_in_check_lines = false;
    // The acknowledgements' client exists before the first DbPacket; it
    // connects once the broker has taken the first connection (the first
    // acknowledgement waits for it).
    steps.prepare = [](MqttClientConfig* client) {
        if (g_acks.Create(*client) != 0) {
            printf("Failure: acknowledgement client\n");
            return -1;
        }
        return 0;
    };
    // The broker may come up after the forwarder (both start with the
    // board): four attempts 5 s apart, as the other daemons make, before the
    // forwarder ends.
    steps.retry.attempts = kQuenbyConnectAttempts;
    steps.retry.pause = [] { SleepInSecond(kQuenbyConnectPauseSeconds); };
    steps.retry.log = LogLine;
    if (mosquitto_client_bring_up(&cfg, steps) != 0)
        return -1;
    if (g_acks.Connect() != 0) {
        printf("Failure: acknowledgement client connect\n");
        return -1;
    }
    return 0;
}

void qv_mosquitto_client_cleanup(MqttClientConfig& cfg) {
    // The network thread is asked to end after a disconnect rather than
    // cancelled: a cancel could land inside a record's handling. It ends once
    // the record in hand is acknowledged.
    if (cfg.mosq != nullptr && cfg.network_thread_started.exchange(false)) {
        mosquitto_disconnect(cfg.mosq);
        mosquitto_loop_stop(cfg.mosq, false);
    }
    mosquitto_client_cleanup(&cfg);
    g_acks.Stop();
}

void qv_mosquitto_cleanup(MqttClientConfig& cfg) {
    qv_mosquitto_client_cleanup(cfg);
}

}  // namespace gw::http
