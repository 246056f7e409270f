// The request scheduler's configuration: what it takes from the record
// collector's DataSourcesConfig.cfg, CorvaneGeneric.cfg and CorvaneMqtt.cfg
// and from the system copy of FixedPacketConfig.cfg, read once at start-up
// into CorvaneMainStructure.
#pragma once

#include <cstdint>
#include <string>

#include "records/record_source.h"

namespace gw::vendrik {

// The system configuration directory's copy of the fixed-packet file.
constexpr const char* kFixedPacketConfigPath =
    "/velm/etc/Velm/Config/FixedPacketAppComponent/FixedPacketConfig.cfg";

// Table sizes.
constexpr int kMaxSources = 20;
constexpr int kMaxTopics = 20;
constexpr int kMaxMetersPerRS485Line = 20;  // request counters and flags per line
constexpr size_t kMaxSubscribeTopic = 99;
constexpr size_t kMaxPublishTopic = 199;
using gw::records::kMaxMetersPerLine;
using gw::records::kMaxRS232Lines;
using gw::records::kMaxRS485Lines;
using gw::records::kMaxSNMPDevices;
using gw::records::kMaxSNMPLines;

struct CorvaneSourcesConfigT {
    int32_t i32_No_Of_Sources = 0;
    int32_t i32_No_Of_RS485Sources = 0;
    int32_t i32_No_Of_RS232Sources = 0;
    int32_t i32_No_Of_SNMPSources = 0;
    int32_t DataBases = 0;  // stored, not used
    int32_t i32_No_Of_RS485MetersPerLine[kMaxRS485Lines] = {};
    int32_t i32_No_Of_RS232MetersPerLine[kMaxRS232Lines] = {};
    int32_t i32_No_Of_SNMPDevicesPerLine[kMaxSNMPLines] = {};
    int32_t i32_DataSourcesEnableFlags[kMaxSources] = {};
    int32_t i32_DataSourcesPublishInterval[kMaxSources] = {};  // seconds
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
struct CorvaneGenericConfigT {
    uint16_t MainWhileLoopSleepInterval = 0;     // ms, head of every pass
    uint16_t IntervalBetweenEachAppDataReq = 0;  // ms
    uint16_t SleepIntervalbetweensuccessiveEnergyMetersInMilliSec = 0;
    uint16_t SleepIntervalbetweensuccessiveRS232MetersInMilliSec = 0;
    uint16_t SleepIntervalbetweensuccessiveSNMPDevicesInMilliSec = 0;
    uint16_t MaxAppDataReqId = 0;  // read, bounds nothing
    uint16_t CVDBPublishRetryInterval = 0;
    uint16_t CVDBReadTimeStampInSecSinceEpoch = 0;
    uint16_t CustomerDataBaseReadWriteUpdateEnable = 0;
    uint16_t MaintenanceMode = 0;
};

struct CorvaneMqttTopicsT {
    uint16_t NoOfSubscribeTopics = 0;
    uint16_t NoOfHTTPPublishTopics = 0;
    std::string i8_SubscribeTopics[kMaxTopics];
    std::string i8_HTTPSendPublishTopics[kMaxTopics];
    std::string AppDataReqPublishTopic;
    std::string AppDataMultiReqAlarmPublishTopic;
    std::string AppDataMultiReqAlarmPublishTopicRS232;
    std::string AppDataMultiReqAlarmPublishTopicSNMP;
    std::string AppDataMultiReqPublishTopic;
    std::string AppDataMultiReqPublishTopicRS232;
    std::string AppDataMultiReqPublishTopicSNMP;
    std::string HealthEventPublishTopic;
};

// Fixed-packet values (stored, not used by the scheduler).
struct CorvaneSiteConfigT {
    int32_t SiteIDEnable = 0;
    int32_t DeviceIDEnable = 0;
    std::string SiteID;
    std::string DeviceID;
    std::string FailureDataCharacter;
    std::string OverallRecordstartmark;
    std::string OverallRecordendmark;
};

struct CorvaneMainStructure {
    CorvaneSourcesConfigT CorvaneSourcesConfig;
    CorvaneGenericConfigT CorvaneGenericConfig;
    CorvaneMqttTopicsT CorvaneMqttTopics;
    CorvaneSiteConfigT CorvaneSiteConfig;
    // Not 0: no RS485 request is ever sent.
    int32_t DisableVendrik = 0;
    // Sums of the per-line counts.
    int32_t gi32_TotalNumRS485Meters = 0;
    int32_t gi32_TotalNumRS232Meters = 0;
    int32_t Max_No_Of_DevicesSNMP = 0;
};

// Each reader: 0, or -1 when the file cannot be read or a required key is
// missing. `path` is a board path.
int ReadSourcesConfig(CorvaneMainStructure* s, const std::string& path);
int ReadGenericConfig(CorvaneMainStructure* s, const std::string& path);
int ReadTopicsConfig(CorvaneMainStructure* s, const std::string& path);
int ReadSiteIDCfg(CorvaneMainStructure* s, const std::string& path);

// The four files in order; nothing after DataSourcesConfig.cfg when it cannot
// be read. Always 0.
int ReadConfig(CorvaneMainStructure* s);

}  // namespace gw::vendrik
