#include "meter_poller/mqtt_session.h"

#include <cstdio>

#include "common/time_utils.h"
#include "meter_poller/pellmar_log.h"

namespace gw::meter {

namespace {

void on_message_callback(struct mosquitto*, void* obj, const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    try {
        std::puts("on_message_callback:");
        if (mosquitto_client_message_prologue(cfg, message) != 1)
            return;
        const mosquitto_message& copy = cfg->message_broker;
        IncomingMessage incoming;
        incoming.topic = copy.topic ? copy.topic : "";
        if (copy.payload != nullptr && copy.payloadlen > 0) {
            incoming.payload.assign(static_cast<const char*>(copy.payload),
                                    static_cast<size_t>(copy.payloadlen));
            // A sender that counts the terminating NUL in the length.
            while (!incoming.payload.empty() && incoming.payload.back() == '\0')
                incoming.payload.pop_back();
        }
        incoming.retain = copy.retain;
        // Field work runs on the worker thread, one request after the other, so
        // this thread stays free to answer the broker.
        static_cast<RequestWorker*>(cfg->app_data)->Enqueue(std::move(incoming));
    } catch (const std::exception& e) {
        std::printf("Message not handled: %s\n", e.what());
    }
}

}  // namespace

int Mosquitto_Initialization(MqttClientConfig& cfg, const MqttTopics& topics,
                             RequestWorker& worker) {
    mosquitto_client_config_init(&cfg, kClientDefaultsMeterPoller);
    cfg.host = "127.0.0.1";
    cfg.debug = false;
    cfg.topics.clear();
    for (int i = 0; i < topics.i32_NumOfSubscribedTopics; ++i) {
        cfg.topics.push_back(topics.i8_PellmarSubTopics[i]);
        std::printf("\n\n ****************** Topic = %s***************\n\n",
                    topics.i8_PellmarSubTopics[i].c_str());
    }
    cfg.topic_count = topics.i32_NumOfSubscribedTopics;
    cfg.on_message = on_message_callback;
    cfg.app_data = &worker;
    if (mosquitto_client_topic_check(&cfg, CLIENT_PUB) != 0) {
        std::puts("Failure: mosquitto_client_topic_check:CLIENT_PUB");
        return -1;
    }
    std::puts("Success: mosquitto_client_topic_check:CLIENT_PUB");
    if (mosquitto_client_topic_check(&cfg, CLIENT_SUB) != 0) {
        std::puts("Failure: mosquitto_client_topic_check:CLIENT_SUB");
        return -1;
    }
    std::puts("Success: mosquitto_client_topic_check:CLIENT_SUB");
    if (mosquitto_client_init(&cfg, "Pellmar1") != 0) {
        std::puts("Failure: mosquitto_client_init");
        return -1;
    }
    std::puts("Success: mosquitto_client_init");
    for (int attempt = 1;; ++attempt) {
        if (mosquitto_client_connect(&cfg) == 0)
            break;
        std::puts("Failure: mosquitto_client_connect");
        if (attempt == 6) {
            WriteLogRotateLog("mosquitto_client_connect failure & number of retries over");
            return -1;
        }
        SleepInSecond(5);
    }
    std::puts("Success: mosquitto_client_connect");
    std::puts("Sleeping for 5 Sec...");
    SleepInSecond(5);
    return 0;
}

int Mosquitto_Publish(MqttClientConfig& cfg, int32_t qos, const std::string& topic,
                      const std::string& payload) {
    int rc;
    {
        std::lock_guard<std::mutex> lock(cfg.publish_mutex);
        cfg.pub_qos = qos;
        cfg.topic = topic;
        cfg.message = payload;
        cfg.msglen = static_cast<int>(payload.size());
        rc = mosquitto_client_publish(&cfg);
    }
    if (rc != 0) {
        std::puts("Failure: mosquitto_client_publish");
        std::puts("Failure: mosquitto_client_publish");
        WriteLogRotateLog("mosquitto_client_publish failure");
        return -1;
    }
    std::puts("Success: mosquitto_client_publish");
    std::puts("Success: mosquitto_client_publish");
    WriteLogRotateLog("mosquitto_client_publish msg : " + payload + " to topic " + topic + "\n");
    WriteLogRotateLog("mosquitto_client_publish retry count : 0\n");
    return 0;
}

}  // namespace gw::meter
