// Kestwin, the digital I/O service: start-up, the input loop on the main
// thread, the messages handled on the MQTT network thread, and the signal
// handler on the common signal thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/mqtt_client.h"
#include "dio_service/dio_types.h"
#include "dio_service/input_conditioning.h"
#include "dio_service/status_file.h"
#include "kits/io_service_mqtt.h"
#include "records/io_events.h"

namespace gw::dio {

class KestwinService {
  public:
    KestwinService();

    // The whole life of the daemon; returns main()'s status (0 or 1), or does
    // not return while it runs.
    int Main(int argc, char** argv);

    // PerformOnMessageAction: one received message (network thread).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload);
    // Switches a relay from a control message and rewrites the status file.
    void HandleControlData(const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket,
    // unexport the inputs, end with 0.
    void HandleSignal(int signal_number);

  private:
    // Requests the network thread hands to the main loop.
    struct PendingRequests {
        bool app_data = false;
        uint32_t app_data_id = 0;
        bool external = false;
        int32_t external_di = 0;
        int32_t external_id = 0;
        bool internal = false;
        int32_t internal_di = 0;
        int32_t internal_id = 0;
    };

    int Count() const;
    void InitializeGlobalVariables();
    void CopyPinNumbers();
    void CopyDOPinNumbers();
    int InitGPIO();
    // Reads the enabled inputs into `table` (a disabled input has no pin and
    // reads '0'); -1 at the first line that cannot be read.
    int ReadInputs(uint8_t* table);
    void RestoreStatus();
    void DI_Read_Publish_Handler();
    void Pass();
    int FindDIAlarmTypeAndProcessAlarm();
    void WriteStatus(const uint8_t* raw, const char* line);
    void PublishRecord(uint32_t request_id);
    void PublishAlarmRecord(int32_t request_id);
    void PublishDIEvent(const records::IoEvent& event);
    void PublishDIRequest(bool external, int32_t di_number, int32_t request_id);
    int Publish(const std::string& topic, const std::string& text, bool with_nul);

    InputPubConfig config_;
    // The pause of every pass: InputReadProcessInterval, or the shared floor
    // when that is 0 (a loop without a pause would take a whole core).
    uint32_t loop_pause_ms_ = 0;
    InputPubData data_;
    uint32_t input_pins_[kMaxInputs] = {};
    uint32_t output_pins_[kMaxInputs] = {};
    uint8_t raw_[kMaxInputs] = {};
    uint8_t current_[kMaxInputs] = {};
    uint8_t filtered_[kMaxInputs] = {};
    uint8_t old_[kMaxInputs] = {};
    FilterState filters_[kMaxInputs];
    std::atomic<bool> first_time_status_update_{false};
    std::atomic<bool> read_failure_{false};
    std::mutex requests_mutex_;  // guards requests_
    PendingRequests requests_;
    StatusFile status_file_;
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

}  // namespace gw::dio
