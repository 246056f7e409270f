// Wendle, the rule engine: start-up, and the events taken from the MQTT
// network thread onto the daemon's worker, where each is turned into relay
// commands for the command processor, published one by one with the send
// pause after each (so the pause separates them on the wire, and the network
// thread keeps receiving meanwhile).
#pragma once

#include <cstdint>
#include <string>

#include "common/daemon_kit.h"
#include "common/kits/io_service_mqtt.h"
#include "common/message_worker.h"
#include "common/mqtt_client.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {

class WendleService {
  public:
    WendleService();

    // The daemon's start-up face; its run returns main()'s status (1 when
    // the MQTT client cannot be brought up), or does not return while the
    // daemon runs.
    DaemonFace Face();

    // A received message (network thread): printed in a visible form and
    // queued for the worker.
    void Receive(const std::string& topic, const std::string& payload);
    // PerformOnMessageAction: one event's rules, commands and pauses (worker).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number);

  private:
    // Before the instance lock: configuration and log file.
    void Prepare();
    // After it: the worker, the MQTT client, then the main thread waits.
    int Run();
    int Mosquitto_Publish(const std::string& text);

    WendleConfig config_;
    int32_t gi32_CommandSeqNo = 0;  // worker only
    MqttClientConfig client_;
    gw::iosvc::IoClientParams client_params_;
    MessageWorker worker_;
};

}  // namespace gw::wendle
