// Tamsel, the analog input service: start-up, the sampling loop on the main
// thread (normal passes or burst steps), the messages handled on the MQTT
// network thread, and the signal handler on the common signal thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ai_service/ai_alarms.h"
#include "ai_service/ai_types.h"
#include "common/kits/io_service_face.h"

namespace gw::ai {

class TamselService : public gw::iosvc::IoService {
  public:
    TamselService();

    // One received message (network thread: it only prints and hands the
    // requests to the loop).
    void PerformOnMessageAction(const std::string& topic, const std::string& payload) override;
    // SIGINT and SIGTERM (signal thread): log, close the instance socket, end with 0.
    void HandleSignal(int signal_number) override;

  private:
    // Requests the network thread hands to the main loop.
    struct PendingRequests {
        bool app_data = false;
        int32_t app_data_id = 0;
        AIRequest external;
        AIRequest internal;
    };

    // The analog service's own instance form: the command's name and the
    // banner lines; 255 when the instance check fails.
    void AdjustFace(DaemonFace* face) override;
    // Before the instance lock: the log file.
    void Prepare() override;
    // After it: configuration, the MQTT client and the sampling loop.
    int Run() override;
    void InitializeGlobalVariables();
    void Sensor_Publish_Handler();
    void NormalPass();
    void BurstStep();
    void Find_I2C_Error();
    void FindAIAlarmType();
    void PrepareRecord(uint8_t record_type);
    void PublishAIORecord(const std::string& topic, int32_t request_id, const std::string& values);
    void PublishAIOAlarmRecord();
    void PublishAIOEvent(int input_number);
    void PublishReply(const std::string& topic, const AIRequest& request);
    int Publish(const std::string& topic, const std::string& text);
    void HandleControlData(const std::string& payload);

    IOPubConfig config_;
    IOPubData data_;
    AlarmState states_[kMaxInputs];
    uint8_t last_read_status_ = 0;
    int32_t alarm_count_ = 1000;
    uint32_t burst_request_id_ = 0;
    // Burst state of the main thread.
    float burst1_[kMaxBurstSamples] = {};
    float burst2_[kMaxBurstSamples] = {};
    uint32_t burst_index_ = 0;
    bool burst_cycle_ = false;
    double burst_start_ = 0;  // monotonic seconds

    std::mutex requests_mutex_;  // guards requests_
    PendingRequests requests_;
};

}  // namespace gw::ai
