#include "collector/corvane_mqtt.h"

#include <unistd.h>

#include <cstdio>

#include "collector/dispatcher.h"
#include "common/log.h"
#include "common/trace.h"

namespace {
const char* kModule = "corvane_mqtt.cpp";
}

MqttClientConfig gCorvaneMqttClient;
int gCorvaneConnectRetryPauseSeconds = 5;

int Corvane_sub_client_config_load(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    const CorvaneMqttTopicsT& t = gCorvaneMainStructure.CorvaneMqttTopics;
    cfg->host = "127.0.0.1";
    cfg->debug = true;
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

int Mosquitto_Initialization(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    mosquitto_client_config_init(cfg, kClientDefaultsCommon);
    Corvane_sub_client_config_load(cfg);
    if (mosquitto_client_topic_check(cfg, CLIENT_SUB) != 0) {
        printf("Failure: mosquitto_client_topic_check\n");
        TRACE_END(kModule);
        return -1;
    }
    printf("Success: mosquitto_client_topic_check\n");
    if (mosquitto_client_init(cfg, "mosqCorvane") != 0) {
        printf("Failure: mosquitto_client_init\n");
        TRACE_END(kModule);
        return -1;
    }
    printf("Success: mosquitto_client_init\n");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (mosquitto_client_connect(cfg) == 0) {
            printf("Success: mosquitto_client_connect\n");
            TRACE_END(kModule);
            return 0;
        }
        printf("Failure: mosquitto_client_connect\n");
        if (attempt == 4) {
            WriteLogMessage("mosquitto_client_connect failure & number of retries over");
            break;
        }
        sleep(static_cast<unsigned>(gCorvaneConnectRetryPauseSeconds));
    }
    TRACE_END(kModule);
    return -1;
}

int Mosquitto_Publish(MqttClientConfig* cfg) {
    TRACE_START(kModule);
    if (mosquitto_client_publish(cfg) != 0) {
        printf("Failure: mosquitto_client_publish\n");
        printf("Failure: mosquitto_client_publish\n");
        WriteLogMessage("mosquitto_client_publish failure");
        TRACE_END(kModule);
        return -1;
    }
    printf("Success: mosquitto_client_publish\n");
    printf("Success: mosquitto_client_publish\n");
    // Formatted into a fixed line first: a long record is cut here, and a '%'
    // in a record reaches the log unchanged.
    char line[2048];
    snprintf(line, sizeof line, "mosquitto_client_publish msg : %s to topic %s\n",
             cfg->message.c_str(), cfg->topic.c_str());
    WriteLogMessage("%s", line);
    snprintf(line, sizeof line, "mosquitto_client_publish retry count : %d\n", 0);
    WriteLogMessage("%s", line);
    TRACE_END(kModule);
    return 0;
}
