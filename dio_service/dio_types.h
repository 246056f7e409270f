// The digital I/O service's records: its configuration, its publish record
// with the per-input alarm latches and last states, and the event record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/kits/io_service_config.h"
#include "common/kits/io_service_functions.h"
#include "records/io_fixed_packet_config.h"

namespace gw::dio {

// Inputs, relays and holidays the tables hold.
constexpr int kMaxInputs = 8;
constexpr int kMaxHolidays = 8;
constexpr int kMaxSubscribeTopics = 20;
// Longest subscribe or publish topic kept from configuration.
constexpr size_t kTopicChars = 100;

// The table byte of an input configured as not used; records carry the
// character '8' for it.
constexpr uint8_t kUnusedInput = 8;

// A holiday of the day rule.
struct HolidayDate {
    uint16_t ui16_Year = 0;  // years since 1900
    uint8_t ui8_Month = 0;   // 1 to 12
    uint8_t ui8_Day = 0;     // 1 to 31
};

struct AlarmSettings {
    uint8_t SetVal = 0;
    uint8_t ResetVal = 0;
};

// One input (entry i for input i+1) and relay output i+1.
struct InputConfig {
    uint8_t ui8_InputEnable = 0;
    uint32_t ui8_InputPinNo = 0;
    uint32_t ui8_OutputPinNo = 0;
    uint8_t ui8_InputAlarmActiveState = 0;           // 1 active high (inverted), 0 active low
    uint8_t ui8_DIOMode = 0;                         // 1: control messages may switch the relay
    uint32_t ui32_InputAlarmActiveFilterTime = 0;    // ms
    uint32_t ui32_InputAlarmDeActiveFilterTime = 0;  // ms
    uint8_t ui8_TdInputIgnore = 0;
    uint8_t ui8_DdInputIgnore = 0;
    uint8_t ui8_ImInputIgnore = 0;
    uint8_t ui8_ActualInputIgnore = 0;
    uint8_t ui8_TimeDependency = 0;
    uint8_t ui8_DayDependency = 0;
    uint8_t ui8_MaskValue = 0;
    TimeOfDay InputAlarmStartTime;
    TimeOfDay InputAlarmStopTime;
    HolidayDate InputAlarmHolidayIgnore;
    AlarmSettings Alarm;
};

struct MqttTopics {
    uint16_t ui16_NumofSubscribeTopics = 0;
    std::array<std::string, kMaxSubscribeTopics> i8_SubscribeTopics;
    std::string i8_PeriodicPublishTopic;
    std::string i8_ExternalRequestPublishTopic;
    std::string i8_InternalRequestPublishTopic;
    std::string i8_DIEventPublishTopic;
    std::string i8_DIEventCompleteRecordPublishTopic;
    std::string i8_ExternalRequestReplyTopic;
    std::string i8_InternalRequestReplyTopic;
};

struct InputPubConfig {
    uint16_t ui16_NoOfInput = 0;
    uint16_t ui16_NoOfHolidays = 0;
    std::array<InputConfig, kMaxInputs> Input;
    gw::iosvc::IoGenericConfig Generic;
    MqttTopics Topics;
    gw::records::IoFixedPacketConfig FixedPacket;
};

// The alarm latch of one input.
struct InputAlarmPubData {
    int32_t i32_SetAlarmFlag = 0;
    int32_t i32_ResetAlarmFlag = 0;
    int32_t i32_FirstTimeSetAlarmFlag[2] = {0, 0};
    int32_t i32_FirstTimeResetAlarmFlag[2] = {0, 0};
    std::string i8_SetAlarmTimeStamp;
    std::string i8_ResetAlarmTimeStamp;
    std::string i8_SetAlarmTimeStamp_old;
    uint8_t ui8_SetAlarmDataBuffer = 0;
    uint8_t ui8_ResetAlarmDataBuffer = 0;
};

// The last state of one input seen unchanged.
struct InputStateRecord {
    uint8_t ui8_Value = 0;
    int32_t i32_Valid = 0;
    std::string i8_TimeStamp;
};

// The publish record of the digital record and the event record.
struct InputPubData {
    std::string ui8_SrcId;
    uint8_t ui8_RecordType = 0;
    uint32_t ui32_AppDataReqId = 0;
    std::array<uint8_t, kMaxInputs> ui8_Input{};
    std::string ui8_ReadTimeStamp;
    std::string ui8_ReadTimeStamp_old;
    std::string ui8_ValuesField_old;  // values of the last event record built
    uint8_t ui8_TxStatus = 0;
    std::array<InputAlarmPubData, kMaxInputs> InputAlarm;
    std::array<InputStateRecord, kMaxInputs> InputState;
    std::array<int32_t, kMaxInputs> i32_FirstTimeSetSentFlag{};
    int32_t i32_Alarm_ReqID = 999;
};

// A change event or a per-input request reply.
struct DIEventPubData {
    std::string ui8_SrcId;
    std::string ui8_InputType;  // "DI", or "REQ" + request id
    std::string ui8_InputName;  // "DI" + input number
    uint8_t ui8_Value = 0;      // state character (event) or status byte (reply)
    std::string i8_TimeStamp;
};

}  // namespace gw::dio
