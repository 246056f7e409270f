// Wendle, the rule engine: start-up, and the events handled on the MQTT
// network thread, each turned into relay commands for the command processor
// with the send pause after each.
#pragma once

#include <cstdint>
#include <string>

#include "common/io_service_mqtt.h"
#include "common/mqtt_client.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {

class WendleService {
  public:
    WendleService();

    int Main(int argc, char** argv);

    // PerformOnMessageAction: one received message (network thread).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number);

  private:
    int Mosquitto_Publish(const std::string& text);

    WendleConfig config_;
    int32_t gi32_CommandSeqNo = 0;  // network thread only
    MqttClientConfig client_;
    gw::iosvc::IoClientParams client_params_;
    // The client's app_data.
    gw::iosvc::IoMessageHandler message_handler_{
        [this](const std::string& topic, const std::string& payload) {
            PerformOnMessageAction(topic, payload);
        }};
};

}  // namespace gw::wendle
