// Kestwin, the digital I/O service: start-up, the input loop on the main
// thread, the messages taken on the MQTT network thread (requests handed to
// the loop), the relay switchings on the service's worker in the order they
// came (they write GPIO and the status file, which must never hold the
// network thread), and the signal handler on the common signal thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/kits/io_service_face.h"
#include "dio_service/dio_types.h"
#include "dio_service/input_conditioning.h"
#include "dio_service/status_file.h"
#include "records/io_events.h"

namespace gw::dio {

class KestwinService : public gw::iosvc::IoService {
  public:
    KestwinService();

    // PerformOnMessageAction: one received message (network thread); a
    // relay switching goes to the worker.
    void PerformOnMessageAction(const std::string& topic, const std::string& payload) override;
    // Switches a relay from a control message and rewrites the status file
    // (worker).
    void HandleControlData(const std::string& payload);
    // SIGINT and SIGTERM (signal thread): log, close the instance socket,
    // unexport the inputs, end with 0.
    void HandleSignal(int signal_number) override;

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
    // Before the instance lock: configuration, loop pause, pins, log file.
    void Prepare() override;
    // The worker's messages: the relay switchings.
    void HandleOnWorker(const std::string& topic, const std::string& payload) override;
    // After it: the saved states, the MQTT client and the input loop.
    int Run() override;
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
};

}  // namespace gw::dio
