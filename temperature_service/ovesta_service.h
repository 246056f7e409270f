// Ovesta, the temperature service: start-up, and the requests handled on the
// MQTT network thread. A data request (application id 15) reads every
// sensor and publishes one TemperatureRecord; a temperature request is
// answered with its reply at the next data request.
#pragma once

#include <cstdint>
#include <string>

#include "kits/io_service_mqtt.h"
#include "common/mqtt_client.h"
#include "temperature_service/ovesta_config.h"
#include "temperature_service/temperature_record.h"

namespace gw::ovesta {

class OvestaService {
  public:
    OvestaService();

    int Main(int argc, char** argv);

    // PerformOnMessageAction: one received message (network thread).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number);

  private:
    struct PendingRequest {
        bool pending = false;
        int32_t sensor = 0;
        int32_t id = 0;
    };

    void InitializeGlobalVariables();
    void Temperature_Read_Publish_Handler();
    void AnswerDataRequest(const std::string& payload);
    void PublishRecord(int64_t request_id);
    void PublishRequestReply(bool external, const PendingRequest& request);

    InputPubConfig config_;
    ReadingTable readings_;
    std::string read_time_;
    PendingRequest external_;
    PendingRequest internal_;
    MqttClientConfig client_;
    // Start-up could not go on (no broker, a refused topic, no GPIO): the
    // daemon ends with a failure status, never 0.
    bool start_failed_ = false;
    gw::iosvc::IoClientParams client_params_;
    // The client's app_data.
    gw::iosvc::IoMessageHandler message_handler_{
        [this](const std::string& topic, const std::string& payload) {
            PerformOnMessageAction(topic, payload);
        }};
};

}  // namespace gw::ovesta
