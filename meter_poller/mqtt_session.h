// The poller's session with the local broker.
#pragma once

#include <string>

#include "common/message_worker.h"
#include "common/mqtt_client.h"
#include "meter_poller/mqtt_topics_config.h"

namespace gw::meter {

// Brings the client up: defaults of the poller (in-flight 20, keepalive 60,
// subscribe QoS 2, MQTT 3.1) with host 127.0.0.1, the configured subscribe
// topics, topic checks, client id from "Pellmar1", then up to six connect
// attempts 5 s apart and a 5 s pause. Messages go to `worker`. 0 or -1.
int Mosquitto_Initialization(MqttClientConfig& cfg, const MqttTopics& topics,
                             MessageWorker& worker);

// Publishes once with the configured publish QoS and logs it; 0 or -1.
// Safe from any thread.
int Mosquitto_Publish(MqttClientConfig& cfg, int32_t qos, const std::string& topic,
                      const std::string& payload);

}  // namespace gw::meter
