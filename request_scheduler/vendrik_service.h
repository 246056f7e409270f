// Vendrik, the request scheduler: start-up, the MQTT client shared by the
// minute loop (main thread) and the alarm requests (network thread), and
// the log file.
#pragma once

#include <cstdint>
#include <string>

#include "common/mqtt_client.h"
#include "request_scheduler/request_messages.h"
#include "request_scheduler/vendrik_config.h"

namespace gw::vendrik {

// The log file of the scheduler and its rotation.
constexpr const char* kLogDir = "/tmp/Log/VendrikApp";
constexpr const char* kLogFile = "/tmp/Log/VendrikApp/VendrikLogs.txt";
constexpr const char* kLogrotateConfig = "/etc/logrotate.d/VendrikLogrotateConfig";

// `text` with every byte that is not printable ASCII (control characters,
// DEL, bytes above 0x7E) written as \xNN, so that an outside payload is
// always one line of text in the log.
std::string EscapeControl(const std::string& text);

// The alarm requests of the notifications: slot 3 (DIO events) and slot 16
// (temperature alarms) of the subscribe list give an AppDataReqAlarm on
// HTTPSendPublishTopic6 with alarm ids 1001 .. 2000 per source; slots 17
// (RS232) and 20 (SNMP) are only printed. Network thread only.
class AlarmRequests {
  public:
    AlarmRequests(const CorvaneMainStructure& config, RequestSink& sink)
        : config_(config), sink_(sink) {}
    void OnMessage(const std::string& topic);

  private:
    const CorvaneMainStructure& config_;
    RequestSink& sink_;
    int32_t gi32_ReqIdDIOAlarm = 1000;
    int32_t gi32_ReqIdTemperatureAlarm = 1000;
};

class VendrikService : public RequestSink {
  public:
    int Main(int argc, char** argv);

    // RequestSink: Mosquitto_Publish (under the client's publish lock) and
    // the millisecond pause.
    void Publish(const std::string& topic, const std::string& text) override;
    void Sleep(uint32_t milliseconds) override;

    // on_message_callback's work after the common prologue (network thread).
    void OnMessage(const struct mosquitto_message* message);

  private:
    int Mosquitto_Initialization();
    void Corvane_Publish_Handler();

    CorvaneMainStructure config_;
    MqttClientConfig client_;
    // Start-up could not go on (no broker, a refused topic, no GPIO): the
    // daemon ends with a failure status, never 0.
    bool start_failed_ = false;
    AlarmRequests alarms_{config_, *this};
};

}  // namespace gw::vendrik
