// sSendParams: the meter poller's parameter block, filled once at start-up by
// the configuration readers and only read afterwards. The run-time state of
// the alarm pass lives apart (alarm_pass.h); the request being served travels
// as its own MeterRequest (block_reads.h), never through shared fields.
#pragma once

#include <cstdint>
#include <string>

#include "meter_poller/fixed_packet_config.h"
#include "meter_poller/lazy_table.h"
#include "meter_poller/mqtt_topics_config.h"
#include "records/record_source.h"

namespace gw::meter {

constexpr int kLines = 2;
using records::kMaxMetersPerLine;
constexpr int kMaxBlocksPerMeter = 20;
constexpr int kMaxDefinitionsPerMeter = 32;

// One alarm or event definition of a line-1 meter.
struct RegisterDefinition {
    int32_t Enabled = 0;
    std::string Name;
    int32_t FunctionCode = 0;
    int32_t SelectRegister = 0;
    int32_t RegisterCount = 0;
    int32_t DataType = 0;
    std::string UpperThreshold;
    std::string LowerThreshold;
    std::string UpperHysteresis;
    std::string LowerHysteresis;
};

// One device of a line (key number m fills entry m - 1).
struct MeterConfig {
    std::string i8_SerialPort;    // SerialPort_<m>, at most 99 characters
    std::string i8_ModbusCommIP;  // CommIP_<m>, at most 15
    std::string i8_Model;         // Model_<m>, at most 29
    int32_t EnergyMeterType = 0;
    int32_t i32_ModbusCommType = 0;  // 1 RTU, 2 TCP
    int32_t i32_ModbusCommPort = 0;
    int32_t i32CommTimeout = 0;  // seconds, TCP
    int32_t MeterID = 0;
    int32_t InterfaceID = 0;
    int32_t SlaveID = 0;
    int32_t Baudrate = 0;
    int32_t Parity = 0;  // 0 none, 1 odd, 2 even
    int32_t Databits = 0;
    int32_t Stopbits = 0;
    int32_t NumOfBlocks = 0;  // NoOfBlocks1_<m> / NoOfBlocks2_<m>
    int32_t StartRegister[kMaxBlocksPerMeter] = {};
    int32_t i32_NumberOfRegisters[kMaxBlocksPerMeter] = {};
    int32_t i32_FunctionalCode[kMaxBlocksPerMeter] = {};
    int32_t NumOfAlarms = 0;  // line 1 only
    int32_t NumOfEvents = 0;
    // Reserved when the meter's first definition is read.
    LazyTable<RegisterDefinition, kMaxDefinitionsPerMeter> Alarms;
    LazyTable<RegisterDefinition, kMaxDefinitionsPerMeter> Events;
};

struct RS485PortConfig {
    int32_t i32_NumberOfMeters = 0;     // NoOfDevices
    int32_t i32_NoOfMetersPerLine = 0;  // NoOfEMetersInLine1 / 2
    int32_t i32_MaxNoOfRetries = 0;
    int32_t i32_SleepRetries = 0;
    MeterConfig Meters[kMaxMetersPerLine];
    int32_t runAlarmflagscript = 0;
};

struct SourceConfig {
    int32_t EMeterRS485Line1DataSourceEnable = 0;
    int32_t EMeterRS485Line1DataSourcePerPublishInterval = 0;
    int32_t SleepIntervalbetweensuccessiveEnergyMetersInMilliSec = 0;
};

struct SendParams {
    gw::meter::MqttTopics MqttTopics;
    gw::meter::RS485PortConfig RS485PortConfig[kLines];
    gw::meter::FixedPacketConfig FixedPacketConfig;
    gw::meter::SourceConfig SourceConfig;
};

}  // namespace gw::meter
