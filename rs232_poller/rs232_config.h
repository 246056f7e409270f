// The RS232 poller's settings: its device file RS232DeviceConfig.cfg, its
// MQTT file (the meter poller's form), the shared FixedPacketConfig.cfg and
// the RS232 line's entries of DataSourcesConfig.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "common/kits/poller_topics_config.h"
#include "records/io_fixed_packet_config.h"

namespace gw::rs232 {

constexpr int kMaxDevices = 100;
// Registers one read request can carry (the protocol's limit).
constexpr int kMaxRegisters = 125;

constexpr const char* kDeviceConfigFile = "/root/LorrickComponent/etc/Config/RS232DeviceConfig.cfg";
constexpr const char* kMqttConfigFile = "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg";
constexpr const char* kSourceConfigFile = records::kDataSourcesConfigPath;

// One device of RS232DeviceConfig.cfg (device n is entry n - 1).
struct RS232Device {
    std::string i8_Model;  // up to 29 characters
    int32_t EnergyMeterType = 0;
    uint8_t SlaveID = 0;
    uint8_t FlowControl = 0;  // 0 none, 1 RTS/CTS, 2 XON/XOFF
    int32_t Baudrate = 0;
    uint8_t Parity = 0;  // 0 none, 1 odd, 2 even
    uint8_t Databits = 0;
    uint8_t Stopbits = 0;
    uint16_t StartRegister = 0;  // protocol address, sent as it is
    uint16_t i32_NumberOfRegisters = 0;
    std::string i8_SerialPort;  // board path, up to 99 characters
    uint8_t i32_FunctionalCode = 0;
    int32_t MeterID = 0;
    int32_t InterfaceID = 0;
    uint16_t Delay = 0;  // milliseconds: the serial read time-out
};

struct RS232PortConfig {
    int32_t i32_NumberOfMeters = 0;
    int32_t i32_MaxNoOfRetries = 0;
    int32_t i32_SleepRetries = 0;
    RS232Device Devices[kMaxDevices];
};

struct SourceConfig {
    int32_t EMeterRS232Line1DataSourceEnable = 0;
    int32_t EMeterRS232Line1DataSourcePerPublishInterval = 0;
};

// sSendParams of the poller.
struct LorrickParams {
    MqttTopics Topics;
    RS232PortConfig Port;
    records::IoFixedPacketConfig FixedPacket;
    SourceConfig Source;
};

// ReadEnergyMeterConfigs: RS232DeviceConfig.cfg at `path`. -1 when the file
// cannot be read, or when a count leaves what a request can carry
// (NoOfDevices above 100, NumberOfRegisters_<n> outside 1..125): such a
// configuration is refused at start with a line naming the key.
int ReadEnergyMeterConfigs(RS232PortConfig& port, const std::string& path);
// ReadSourceConfig: the RS232 line's two keys of DataSourcesConfig.cfg.
int ReadSourceConfig(SourceConfig& source, const std::string& path);
// ReadRS232Configs: the four files in order; -1 at the first failure. A file
// that cannot be read is named with where it was looked for; the keys a file
// lacks are named in one line with the file; a main-loop wait not above 0 is
// the shared floor, with a warning.
int ReadRS232Configs(LorrickParams& params);

}  // namespace gw::rs232
