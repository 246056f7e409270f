// The analog input service's records: its configuration (IOPubConfig), the
// working record every analog record is built from (IOPubData), the reply and
// event records, and the per-input alarm and health state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/kits/io_service_functions.h"
#include "records/health_event.h"

namespace gw::ai {

// Inputs the records hold.
constexpr int kMaxInputs = 2;
constexpr int kMaxSubscribeTopics = 20;
// Longest topic kept from configuration.
constexpr size_t kTopicChars = 99;
// Longest SensorType / InputType kept.
constexpr size_t kSensorTextChars = 511;
// Samples the burst arrays hold.
constexpr uint32_t kMaxBurstSamples = 300;
// Longest message text.
constexpr size_t kMaxMessageChars = 2499;
// Longest burst value text: a record must fit the collector's DbPacket
// (2047 characters) once the collector has added its own fields.
constexpr size_t kMaxBurstValueChars = 1700;
// Longest piece of one burst sample: "%.2f-" of a value below 100000.
constexpr size_t kBurstPieceChars = 9;

// Value marks in records.
constexpr float kFailedValue = 99.99f;
constexpr float kUnusedValue = 88.88f;

// Read status bytes.
constexpr uint8_t kReadOk = 'U';
constexpr uint8_t kReadFailed = 'f';

struct AInputConfig {
    uint8_t ui8_InputEnable = 0;  // 0 not used, 1 used, others: left alone
    double f32_InputUpperAlarmThreshold = 0;
    float f32_InputUpperAlarmHysteresis = 0;
    double f32_InputUpperSubValue = 0;  // upper threshold - hysteresis
    double f32_InputLowerAlarmThreshold = 0;
    float f32_InputLowerAlarmHysteresis = 0;
    double f32_InputLowerAddedValue = 0;  // lower threshold + hysteresis
    uint8_t ui8_TimeDependency = 0;
    uint8_t ui8_DayDependency = 0;
    uint8_t ui8_DayDependencyValue = 0;  // 0 Monday .. 6 Sunday
    int32_t i32_SamplingRate = 0;
    int32_t i32_AlarmActiveState = 0;
    int32_t i32_InputRange = 0;
    int32_t i32_ConversionMode = 0;
    int32_t i32_ChannelNumber = 0;
    int32_t i32_NoOfSamples = 0;
    float f32_CurDevResistance = 0;
    float f32_VolMultiplier = 0;
    uint8_t ui8_NormalDurationFlag = 0;  // run time: alarms not published now
    uint8_t ui8_HolidayFlag = 0;         // run time: today's alarms ignored
    TimeOfDay HolidayCheckStartTime;
    TimeOfDay HolidayCheckEndTime;
};

struct SensorMaintenance {
    std::string SensorType;  // "chlorine_mgl", "temperature_C" or other
    std::string InputType;   // "current_mA", "voltage_mV" or other
    float Slope = 0;
    float Imin = 0;
    float Smin = 0;
    float YcalOffset = 0;
};

struct AIMqttTopics {
    uint16_t ui16_NumofSubscribeTopics = 0;
    std::array<std::string, kMaxSubscribeTopics> i8_SubscribeTopics;
    std::string i8_PeriodicPublishTopic;
    std::string i8_ExternalRequestPublishTopic;
    std::string i8_InternalRequestPublishTopic;
    std::string i8_AIOAlarmPublishTopic;
    std::string i8_AIOEventPublishTopic;
    std::string i8_HealthEventPublishTopic;
    std::string i8_ExternalPerRequestPublishTopic;
    std::string i8_InternalPerRequestPublishTopic;
};

struct IOPubConfig {
    uint16_t ui16_NoOfInput = 0;
    std::array<AInputConfig, kMaxInputs> InputConfig;
    std::array<SensorMaintenance, kMaxInputs> AISensorMaintenanceConfig;
    uint32_t ui32_IOReadProcessInterval = 0;       // ms
    uint32_t ui32_NoofAISamplesTosend = 0;         // burst samples per record
    uint32_t ui32_BurstIOReadProcessInterval = 0;  // ms
    // BurstIOReadProcessInterval was read (0 or more): its 0 means burst reads
    // without a pause; a missing key takes the loop's floor.
    bool burst_pause_read = false;
    uint32_t ui32_BurstAIPeriodicInterval = 0;  // s
    uint32_t ui32_MaxAppDataReqId = 0;
    uint8_t ui8_BurstMode = 0;
    std::string OverallRecordstartmark;
    std::string OverallRecordendmark;
    AIMqttTopics MqttTopics;
};

struct IOPubData {
    std::string ui8_SrcId;
    uint8_t ui8_RecordType = 0;  // 0 periodic or burst, 2 alarm, 3 request
    uint8_t ui8_ReadStatus = 0;  // 'U', 'f', or 0 before the first sample
    float f32_AIValue[kMaxInputs] = {0, 0};
    float f32_AIRawValue[kMaxInputs] = {0, 0};
    std::string i8_TimeStamp;
    uint8_t ui8_TxStatus = 0;
    std::string ui8_TxTimeStamp;
};

struct AIPerRequestPubData {
    std::string ui8_SrcId;
    std::string ui8_RequestName;
    std::string ui8_ValueName;
    float f32_Value = 0;
    std::string i8_TimeStamp;
};

// The HealthEvent's record is the one every service shares.
using gw::records::HealthEventPubData;

// The alarm latch of one input.
struct AlarmState {
    uint8_t gui8_SetFlag = 0;
    uint8_t gui8_ResetFlag = 0;
    uint8_t gui8_SetPublish = 0;
    uint8_t gui8_LowerAlarmFlag = 0;
    uint8_t gui8_UpperAlarmFlag = 0;
    uint8_t gui8_CurrentAlarmState = 1;  // 1 normal, 0 alarm
    uint8_t gui8_OldAlarmState = 1;
    uint8_t gui8_CurrentI2CState = 1;  // 1 read, 0 failed
    uint8_t gui8_OldI2CState = 1;
};

// One pending request of the network thread.
struct AIRequest {
    bool pending = false;
    int32_t kind = 0;
    int32_t number = 0;
    int32_t request_id = 0;
};

}  // namespace gw::ai
