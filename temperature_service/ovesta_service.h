// Ovesta, the temperature service: start-up, and the requests handled in
// arrival order on the service's worker (a sensor read waits for the 1-wire
// conversion, which must never hold the MQTT network thread). A data request
// (application id 15) reads every sensor and publishes one
// TemperatureRecord; a temperature request is answered with its reply at the
// next data request.
#pragma once

#include <cstdint>
#include <string>

#include "common/kits/io_service_face.h"
#include "temperature_service/ovesta_config.h"
#include "temperature_service/temperature_record.h"

namespace gw::ovesta {

class OvestaService : public gw::iosvc::IoService {
  public:
    OvestaService();

    // PerformOnMessageAction: one received message (worker).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload) override;
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number) override;

  private:
    struct PendingRequest {
        bool pending = false;
        int32_t sensor = 0;
        int32_t id = 0;
    };

    // Before the instance lock: configuration and log file.
    void Prepare() override;
    // After it: the MQTT client, then the main thread waits.
    int Run() override;
    void InitializeGlobalVariables();
    void Temperature_Read_Publish_Handler();
    void AnswerDataRequest(const std::string& payload);
    void PublishRecord(int64_t request_id);
    void PublishRequestReply(bool external, const PendingRequest& request);

    InputPubConfig config_;
    ReadingTable readings_;
    std::string read_time_;
    // Worker only, as readings_ and read_time_.
    PendingRequest external_;
    PendingRequest internal_;
};

}  // namespace gw::ovesta
