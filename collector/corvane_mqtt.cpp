#include "collector/corvane_mqtt.h"

#include <unistd.h>

#include <cstdio>

#include "collector/dispatcher.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/trace.h"
#include "common/visible_text.h"

namespace {

const char* kModule = "corvane_mqtt.cpp";

// Records are told apart by comparing their topic with each slot's text, so a
// slot holding a wildcard matches no record that arrives under it.
void WarnWildcardTopics(const MqttClientConfig& cfg) {
    for (int i = 0; i < cfg.topic_count && i < static_cast<int>(cfg.topics.size()); ++i) {
        const std::string& topic = cfg.topics[static_cast<size_t>(i)];
        if (topic.find_first_of("+#") == std::string::npos)
            continue;
        printf(
            "Warning: SubscribeTopic%d '%s' holds a wildcard; records are matched by exact topic "
            "text and will not be handled\n",
            i + 1, topic.c_str());
    }
}

}  // namespace

MqttClientConfig gCorvaneMqttClient;
int gCorvaneConnectRetryPauseSeconds = 5;

int Corvane_sub_client_config_load(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    const CorvaneMqttTopicsT& t = gCorvaneMainStructure.CorvaneMqttTopics;
    cfg->host = "127.0.0.1";
    cfg->debug = true;
    // A received payload is printed three times: a flood of long payloads
    // must not fill the output.
    cfg->shown_payload_chars = kShownPayloadChars;
    cfg->topic_count = t.ui16_NoOfSubscribeTopics;
    cfg->topics.clear();
    for (int i = 0; i < cfg->topic_count; ++i) {
        std::string topic = t.i8_SubscribeTopics[i].substr(0, kMaxSubscribeTopic);
        // An empty slot is never subscribed: the broker drops a client that
        // subscribes an empty filter.
        if (topic.empty())
            printf("SubscribeTopic%d is empty: not subscribed\n", i + 1);
        cfg->topics.push_back(topic);
    }
    cfg->on_message = on_message_callback;
    TRACE_END(kModule);
    return 0;
}

std::string CorvaneClientId(const std::string& hostname) {
    return std::string("mosqCorvane/" + hostname).substr(0, kCorvaneClientIdMaxLength);
}

int Mosquitto_Initialization(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    mosquitto_client_config_init(cfg, kClientDefaultsCommon);
    Corvane_sub_client_config_load(cfg);
    // A persistent session under an id that does not change between runs:
    // the broker keeps the records published while the collector restarts
    // and hands them over when it is back. The instance lock keeps a second
    // copy from taking the same id. Subscriptions are at QoS 1, which
    // libmosquitto acknowledges before the record is stored: a record held
    // back by the broker is one that was never handed to the collector, so a
    // restart neither loses nor repeats more than the one being stored.
    char hostname[256] = {};
    gethostname(hostname, sizeof hostname - 1);
    cfg->id = CorvaneClientId(hostname);
    cfg->clean_session = false;
    cfg->pub_qos = cfg->qos;
    cfg->qos = 1;
    WarnWildcardTopics(*cfg);
    MqttBringUp steps;
    steps.id_base = "mosqCorvane";
    steps.check_publish_topic = false;
    steps.mode_in_check_lines = false;
    steps.retry.attempts = 4;
    steps.retry.pause = [] { sleep(static_cast<unsigned>(gCorvaneConnectRetryPauseSeconds)); };
    steps.retry.log = WriteLogLine;
    const int rc = mosquitto_client_bring_up(cfg, steps);
    TRACE_END(kModule);
    return rc;
}

namespace {

// The lines of one publish's outcome; 0 or -1.
int ReportPublish(int rc, const std::string& message, const std::string& topic) {
    if (rc != 0) {
        printf("Failure: mosquitto_client_publish\n");
        printf("Failure: mosquitto_client_publish\n");
        WriteLogMessage("mosquitto_client_publish failure");
        return -1;
    }
    printf("Success: mosquitto_client_publish\n");
    printf("Success: mosquitto_client_publish\n");
    // Formatted into a fixed line first: a long record is cut here, and a '%'
    // in a record reaches the log unchanged. The packet's values are received
    // texts: logged in their visible form.
    char line[2048];
    snprintf(line, sizeof line, "mosquitto_client_publish msg : %s to topic %s\n",
             gw::VisibleText(message).c_str(), topic.c_str());
    WriteLogMessage("%s", line);
    snprintf(line, sizeof line, "mosquitto_client_publish retry count : %d\n", 0);
    WriteLogMessage("%s", line);
    return 0;
}

}  // namespace

int Mosquitto_Publish(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    const int rc = ReportPublish(mosquitto_client_publish(cfg), cfg->message, cfg->topic);
    TRACE_END(kModule);
    return rc;
}

int Mosquitto_PublishText(MqttClientConfig* cfg, const std::string& topic,
                          const std::string& payload) {
    TRACE_START(kModule);
    const int rc =
        ReportPublish(mosquitto_client_publish_text(cfg, topic, payload), payload, topic);
    TRACE_END(kModule);
    return rc;
}
