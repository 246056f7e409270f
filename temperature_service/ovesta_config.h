// The temperature service's configuration, read once at start-up into
// InputPubConfig: the sensors, the generic settings of the I/O services, the
// topics and the record marks of FixedPacketConfig.cfg.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/kits/io_service_config.h"
#include "records/io_fixed_packet_config.h"

namespace gw::ovesta {

constexpr const char* kConfigParametersFile =
    "/root/OvestaAppComponent/etc/Config/OvestaAppConfigParameters.cfg";
constexpr const char* kGenericFile = "/root/OvestaAppComponent/etc/Config/OvestaAppGeneric.cfg";
constexpr const char* kTopicsFile = "/root/OvestaAppComponent/etc/Config/OvestaAppTopics.cfg";

constexpr int kMaxSensors = 10;
constexpr int kMaxTopics = 20;
constexpr size_t kSensorIdChars = 49;
constexpr size_t kTopicChars = 99;

struct SensorConfig {
    std::string tempaddress;  // the sensor's directory name under /velm/1wire/
    bool refused = false;     // an id that would leave the 1-wire directory
};

struct MqttTopics {
    uint16_t ui16_NumofSubscribeTopics = 0;
    std::array<std::string, kMaxTopics> i8_SubscribeTopics;
    std::string i8_PeriodicPublishTopic;
    std::string i8_ExternalRequestPublishTopic;
    std::string i8_InternalRequestPublishTopic;
    std::string i8_TemperatureEventPublishTopic;
    std::string i8_TemperatureEventCompleteRecordPublishTopic;
    // The replies to temperature requests go where the digital service's
    // replies go: the ExternalRequest and InternalRequest topics. Empty: no
    // reply is published.
    std::string i8_ExternalRequestReplyTopic;
    std::string i8_InternalRequestReplyTopic;
};

struct InputPubConfig {
    uint16_t ui16_NoOfInput = 0;
    std::array<SensorConfig, kMaxSensors> InputConfig;
    gw::iosvc::IoGenericConfig Generic;
    MqttTopics Topics;
    gw::records::IoFixedPacketConfig FixedPacket;
};

// Each reader: 0 when the file was read, -1 when it could not be.
int ReadNoOfInputs(InputPubConfig* config, const std::string& path);
int ReadInputConfig(InputPubConfig* config, const std::string& path);
int ReadTopicsConfig(InputPubConfig* config, const std::string& path);

// The five readers in order; their results are not looked at. 0.
int ReadConfig(InputPubConfig* config);

}  // namespace gw::ovesta
