// The SNMP poller's settings: SNMPParametersConfig.cfg (the devices and the
// objects polled), SNMPMqtt.cfg, SNMPGeneric.cfg (failure text and the read
// community) and what it takes from FixedPacketConfig.cfg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/kits/poller_topics_config.h"
#include "records/io_fixed_packet_config.h"

namespace gw::snmp {

constexpr int kMaxDevices = 100;
constexpr int kMaxParameters = 100;
constexpr int kMaxTopics = 20;

// The keepalive of the broker connection when SNMPMqtt.cfg sets none above 0
// (the one every other daemon's client keeps).
constexpr int32_t kKeepAliveFloorSeconds = 60;
// The directory, below the root's /tmp, of snmpget's private file with the
// read community.
constexpr const char* kCommunityDir = "/tmp/DunmereSnmp";

constexpr const char* kParametersFile =
    "/root/DunmereComponent/etc/Config/SNMPParametersConfig.cfg";
constexpr const char* kMqttFile = "/root/DunmereComponent/etc/Config/SNMPMqtt.cfg";
constexpr const char* kGenericFile = "/root/DunmereComponent/etc/Config/SNMPGeneric.cfg";

struct SNMPDevice {
    int32_t i8_PortNumber = 0;  // published in the record only
    std::string i8_IPAddress;   // agent address given to snmpget (host[:port])
    std::string i8_MibFile;     // given to snmpget with -m
    std::string i8_Model;       // device name
    std::string i8_SNMPDeviceType;
    std::vector<std::string> ParametersNames;  // object names; ".0" is appended
    int32_t SNMPID = 0;                        // read and printed only
    // Why the device's settings were refused (a value snmpget would take as
    // an option, or characters an address or object name never has); a
    // refused device is never polled and gives failure records.
    std::string refused;
};

struct SNMPMqttTopics : PollerMqttQos {
    uint16_t NoOfSubscribeTopics = 0;
    uint16_t NoOfPublishTopics = 0;
    std::string SubscribeTopics[kMaxTopics];
    std::string PublishTopics[kMaxTopics];
};

struct SNMPMainStructure {
    std::string FailureDataCharacter;
    // Never printed, logged or put on snmpget's command line (see
    // CommunityFile).
    std::string ReadCommunity;
    int32_t NoofSNMPDevices = 0;
    int32_t i32_MaxNoOfRetries = 0;
    std::vector<SNMPDevice> Devices;  // device d in entry d - 1
    SNMPMqttTopics Topics;
    records::IoFixedPacketConfig FixedPacket;
};

int ReadSNMPDBColumnsConfig(SNMPMainStructure& s, const std::string& path);
int ReadTopicsConfig(SNMPMainStructure& s, const std::string& path);
int ReadGenericConfig(SNMPMainStructure& s, const std::string& path);
// The four readers in order, whatever each returns; 0. Each file that cannot
// be read is named with where it was looked for and what follows; the keys a
// file lacks are named in one line with the file. A KeepAlive not above 0 is
// kKeepAliveFloorSeconds, with a warning.
int ReadConfig(SNMPMainStructure& s);

// The check of the values that reach snmpget's command line: "" when `value`
// may go there, else why not. An address is host[:port] of letters, digits
// and ".:_-[]"; an object name letters, digits and "_.:-"; none of them nor
// the MIB path may start with "-".
std::string RefusedAddress(const std::string& value);
std::string RefusedObjectName(const std::string& value);
std::string RefusedOptionLike(const std::string& what, const std::string& value);

}  // namespace gw::snmp
