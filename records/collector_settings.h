// What the record collector's own files hold: DataSourcesConfig.cfg (which
// sources and lines are enabled and how often each is asked),
// CorvaneGeneric.cfg (the loop and retry timing) and CorvaneMqtt.cfg (the
// subscribe slots, the send topics and the request topics). The collector
// reads them, and the request scheduler reads the same files to know whom to
// ask and when: one form for both, each reader filling the parts it reads.
#pragma once

#include <cstdint>
#include <string>

#include "records/record_source.h"

namespace gw::records {

constexpr int kMaxSettingSources = 20;  // entries of the per-source arrays
constexpr int kMaxSettingTopics = 20;   // subscribe slots and send topics

// DataSourcesConfig.cfg.
struct DataSourcesSettings {
    int32_t i32_No_Of_Sources = 0;
    int32_t i32_No_Of_RS485Sources = 0;
    int32_t i32_No_Of_RS232Sources = 0;
    int32_t i32_No_Of_SNMPSources = 0;
    int32_t i32_EnableLanMqtt = 0;
    int32_t DataBases = 0;  // stored, not used
    int32_t i32_No_Of_RS485MetersPerLine[kMaxRS485Lines] = {};
    int32_t i32_No_Of_RS232MetersPerLine[kMaxRS232Lines] = {};
    int32_t i32_No_Of_SNMPDevicesPerLine[kMaxSNMPLines] = {};
    int32_t i32_DataSourcesEnableFlags[kMaxSettingSources] = {};
    int32_t i32_DataSourcesPublishInterval[kMaxSettingSources] = {};  // seconds
    int32_t i32_DataSourcesRS485EnableFlags[kMaxRS485Lines] = {};
    int32_t i32_DataSourcesRS485PublishInterval[kMaxRS485Lines] = {};
    int32_t i32_DataSourcesRS232EnableFlags[kMaxRS232Lines] = {};
    int32_t i32_DataSourcesRS232PublishInterval[kMaxRS232Lines] = {};
    int32_t i32_DataSourcesSNMPEnableFlags[kMaxSNMPLines] = {};
    int32_t i32_DataSourcesSNMPPublishInterval[kMaxSNMPLines] = {};
    // Register blocks of the meters of RS485 lines 1 and 2 (printed only).
    int32_t i32_NoOfBlocks[2][kMaxMetersPerLine] = {};
    int32_t MultiBlockEnable = 0;  // stored, not used
};

// CorvaneGeneric.cfg: each value the low 16 bits of the integer read.
struct CollectorGenericSettings {
    uint16_t ui16_MainWhileLoopSleepInterval = 0;     // ms, head of every pass
    uint16_t ui16_IntervalBetweenEachAppDataReq = 0;  // ms
    uint16_t ui16_SleepIntervalbetweensuccessiveEnergyMetersInMilliSec = 0;
    uint16_t ui16_SleepIntervalbetweensuccessiveRS232MetersInMilliSec = 0;
    uint16_t ui16_SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec = 0;
    uint16_t ui16_MaxAppDataReqId = 0;  // read, bounds nothing
    uint16_t ui16_CVDBPublishRetryInterval = 0;
    uint16_t ui16_CVDBReadTimeStampInSecSinceEpoch = 0;
    uint16_t ui16_CustomerDataBaseReadWriteUpdateEnable = 0;
    uint16_t ui16_MaintenanceMode = 0;
};

// The keys of CorvaneGeneric.cfg, in the order the readers take them. The
// pauses between successive devices pace the scheduler's requests only: the
// collector does not read them.
struct GenericSettingKey {
    const char* key;
    uint16_t CollectorGenericSettings::*field;
    bool scheduler_only;
};
inline constexpr GenericSettingKey kGenericSettingKeys[] = {
    {"MainWhileLoopSleepInterval", &CollectorGenericSettings::ui16_MainWhileLoopSleepInterval,
     false},
    {"IntervalBetweenEachAppDataReq", &CollectorGenericSettings::ui16_IntervalBetweenEachAppDataReq,
     false},
    {"SleepIntervalbetweensuccessiveEnergyMetersInMilliSec",
     &CollectorGenericSettings::ui16_SleepIntervalbetweensuccessiveEnergyMetersInMilliSec, true},
    {"SleepIntervalbetweensuccessiveRS232MetersInMilliSec",
     &CollectorGenericSettings::ui16_SleepIntervalbetweensuccessiveRS232MetersInMilliSec, true},
    {"SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec",
     &CollectorGenericSettings::ui16_SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec, true},
    {"MaxAppDataReqId", &CollectorGenericSettings::ui16_MaxAppDataReqId, false},
    {"CVDBPublishRetryInterval", &CollectorGenericSettings::ui16_CVDBPublishRetryInterval, false},
    {"CVDBReadTimeStampInSecSinceEpoch",
     &CollectorGenericSettings::ui16_CVDBReadTimeStampInSecSinceEpoch, false},
    {"CustomerDataBaseReadWriteUpdateEnable",
     &CollectorGenericSettings::ui16_CustomerDataBaseReadWriteUpdateEnable, false},
    {"MaintenanceMode", &CollectorGenericSettings::ui16_MaintenanceMode, false},
};

// CorvaneMqtt.cfg.
struct CollectorTopicsSettings {
    uint16_t ui16_NoOfSubscribeTopics = 0;
    std::string i8_SubscribeTopics[kMaxSettingTopics];
    uint16_t ui16_NoOfHTTPPublishTopics = 0;
    std::string i8_HTTPSendPublishTopics[kMaxSettingTopics];
    std::string AppDataReqPublishTopic;
    std::string AppDataMultiReqAlarmPublishTopic;
    std::string AppDataMultiReqAlarmPublishTopicRS232;
    std::string AppDataMultiReqAlarmPublishTopicSNMP;
    std::string AppDataMultiReqPublishTopic;
    std::string AppDataMultiReqPublishTopicRS232;
    std::string AppDataMultiReqPublishTopicSNMP;
    std::string HealthEventPublishTopic;
};

}  // namespace gw::records
