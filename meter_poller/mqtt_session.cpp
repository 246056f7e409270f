/*
 * Fits the shared poller MQTT kit to this daemon: start-up copies the configured topics into a
 * list and sets the client id base, attempt count and log sink, and publishing uses the same
 * client configuration and the same log.
 */
#include "meter_poller/mqtt_session.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/kits/poller_mqtt.h"
#include "meter_poller/pellmar_log.h"

namespace gw::meter {

int Mosquitto_Initialization(MqttClientConfig& cfg, const MqttTopics& topics,
                             MessageWorker& worker) {
    std::vector<std::string> subscribe;
    for (int i = 0; i < topics.i32_NumOfSubscribedTopics; ++i)
        subscribe.push_back(topics.i8_PellmarSubTopics[i]);
    // Has to be set before the kit call below receives cfg.
    cfg.shown_payload_chars = kShownReceivedChars;
    PollerClientParams params;
    params.id_base = "Pellmar1";
    params.connect_attempts = 6;
    params.log = [](const char* text) { WriteLogRotateLog(text); };
    return PollerMosquittoInitialization(cfg, subscribe, worker, params);
}

int Mosquitto_Publish(MqttClientConfig& cfg, int32_t qos, const std::string& topic,
                      const std::string& payload) {
    return MqttPublishAndLog(cfg, qos, topic, payload,
                             [](const char* text) { WriteLogRotateLog(text); });
}

}  // namespace gw::meter
