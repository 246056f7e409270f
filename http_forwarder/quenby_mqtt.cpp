#include "http_forwarder/quenby_mqtt.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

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

// How much of the gap the broker tolerates is kept free for the record's
// work besides its transfers (documents, log lines, the acknowledgement).
constexpr int kRecordWorkMarginSeconds = 5;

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
    context.publish_ack = [&cfg](const std::string& topic, const std::string& payload) {
        return mosquitto_client_publish_text(&cfg, topic, payload) == 0 ? 0 : -1;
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
    // The acknowledgement of a DbPacket leaves right behind the PUBACK that
    // releases it at the broker, in the same pass of the network thread:
    // without Nagle's delay the two small writes leave together, and a kill
    // can hardly fall between them.
    steps.after_init = [](MqttClientConfig* client) {
        (void)mosquitto_int_option(client->mosq, MOSQ_OPT_TCP_NODELAY, 1);
    };
    // The broker may come up after the forwarder (both start with the
    // board): four attempts 5 s apart, as the other daemons make, before the
    // forwarder ends.
    steps.retry.attempts = kQuenbyConnectAttempts;
    steps.retry.pause = [] { SleepInSecond(kQuenbyConnectPauseSeconds); };
    steps.retry.log = LogLine;
    return mosquitto_client_bring_up(&cfg, steps);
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
}

void qv_mosquitto_cleanup(MqttClientConfig& cfg) {
    qv_mosquitto_client_cleanup(cfg);
}

}  // namespace gw::http
