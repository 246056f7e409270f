// The alarm trigger's settings: the meter poller's device file (every RS485
// device of it), its own MQTT file and its general file, which names the
// device to watch (MeterIDIN), the record marks, the register counts and the
// pause between attempts.
#pragma once

#include <cstdint>
#include <string>

#include "common/kits/poller_topics_config.h"
#include "io/modbus_link.h"
#include "records/board_files.h"

namespace gw::alarm {

constexpr int kMaxDevices = 100;
constexpr int kMaxTopics = 10;
constexpr size_t kTextChars = 100;
// Registers one read request can carry (the protocol's limit).
constexpr int32_t kMaxRegisters = io::kMaxReadRegisters;
// The poll period unless GeneralConfig.cfg sets PollPeriodInSeconds.
constexpr int32_t kDefaultPollPeriodSeconds = 30;

constexpr const char* kDeviceConfigFile = records::kRS485DeviceConfigPath;
constexpr const char* kMqttConfigFile = "/root/AlarmComponent/etc/Config/SwandelAppMqttConfig.cfg";
constexpr const char* kGeneralConfigFile = "/root/AlarmComponent/etc/Config/GeneralConfig.cfg";

struct SwandelMqttTopics : PollerMqttQos {
    int32_t i32_NumOfSubscribedTopics = 0;
    int32_t i32_NumOfPublishTopics = 0;
    int16_t i16_PortNumber = 0;
    int32_t i32_MainLoopWaitIntervalInSec = 0;
    std::string i8_SwandelAppSubTopics[kMaxTopics];
    std::string i8_SwandelAppPubTopics[kMaxTopics];
};

// One RS485 line; device n in entry n - 1.
struct RS485PortConfig {
    int32_t SlaveID[kMaxDevices] = {};
    int32_t i32_NumberOfMeters = 0;
    int32_t i32_MaxNoOfRetries = 0;
    int32_t i32_SleepRetries = 0;
    int32_t Baudrate[kMaxDevices] = {};
    int32_t Parity[kMaxDevices] = {};
    int32_t Databits[kMaxDevices] = {};
    int32_t Stopbits[kMaxDevices] = {};
    int32_t StartRegister[kMaxDevices] = {};
    int32_t NumberOfRegisters[kMaxDevices] = {};
    std::string i8_SerialPort[kMaxDevices];
    int32_t FunctionalCode[kMaxDevices] = {};
    int32_t MeterID[kMaxDevices] = {};
    int32_t InterfaceID[kMaxDevices] = {};
    std::string C8StartMark;
    std::string C8EndMark;
    int32_t i32_MeterID = 0;  // MeterIDIN: the device watched (1-based)
    int32_t i32_PollPeriodSeconds = kDefaultPollPeriodSeconds;
};

// sSendParams of the trigger.
struct SwandelParams {
    SwandelMqttTopics MqttTopics;
    gw::alarm::RS485PortConfig RS485PortConfig;
};

int ReadSwandelConfigs(SwandelParams& params, const std::string& path);
int ReadSwandelMqttConfigs(SwandelParams& params, const std::string& path);
int ReadSwandelGeneralConfig(SwandelParams& params, const std::string& path);
// The three files in order; -1 at the first that fails. Counts a table
// cannot hold (NoOfDevices above 100, more than 10 topics), a MeterIDIN
// outside 1..NoOfDevices or a watched device whose register count is outside
// 1..125 fail too, with a line naming the key: the daemon does not start. A
// file that cannot be read is named with where it was looked for; the keys a
// file lacks are named in one line with the file.
int ReadSwandelAllConfigs(SwandelParams& params);

}  // namespace gw::alarm
