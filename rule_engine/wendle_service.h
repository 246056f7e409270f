// Wendle, the rule engine: start-up, and the events taken from the MQTT
// network thread onto the daemon's worker, where each is turned into relay
// commands for the command processor, published one by one with the send
// pause after each (so the pause separates them on the wire, and the network
// thread keeps receiving meanwhile).
#pragma once

#include <cstdint>
#include <string>

#include "kits/io_service_mqtt.h"
#include "common/message_worker.h"
#include "common/mqtt_client.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {

class WendleService {
  public:
    WendleService();

    int Main(int argc, char** argv);

    // A received message (network thread): printed in a visible form and
    // queued for the worker.
    void Receive(const std::string& topic, const std::string& payload);
    // PerformOnMessageAction: one event's rules, commands and pauses (worker).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number);

  private:
    int Mosquitto_Publish(const std::string& text);

    WendleConfig config_;
    int32_t gi32_CommandSeqNo = 0;  // worker only
    MqttClientConfig client_;
    gw::iosvc::IoClientParams client_params_;
    MessageWorker worker_;
};

}  // namespace gw::wendle
