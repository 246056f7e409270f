// The MQTT forwarder's configuration records and ReadConfigFiles, which reads
// every file the daemon needs once at start: its own five files, then the
// files it shares with the HTTP forwarder (record-token positions, source
// count, input counts, register maps, document switches and JSON keys), read
// through the HTTP forwarder's readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forwarding/json_config.h"
#include "forwarding/register_maps.h"
#include "mqtt_forwarder/broker_config.h"

namespace gw::mqtt {

// Field-list entries kept per source.
constexpr size_t kOstrelFieldListMax = 100;

struct OstrelConfigRecord {
    gw::fwd::JsonConfig JsonConfig;
    // EnableMQTTCommand: not 0 stops the local subscriptions (no record or
    // response relaying; commands still flow inward).
    uint32_t ui32_EnableMQTTCommand = 0;
    // EnableBoolString: read and printed only.
    int32_t EnableBoolString = 0;
    // mapping_type of the RS485 key file: read and printed only.
    int32_t mapping_type = 0;
    // JsonKeyParametersCustomIndex.cfg: read, used by no document.
    std::vector<std::string> OstrelCustomJsonConfig;
    uint32_t ui32_CustomJsonParametersCount = 0;
    gw::fwd::RS485PortConfig RS485PortConfig;
};

extern OstrelConfigRecord OstrelConfig;
extern BrokerConfig mosq1_local_cfg;
extern BrokerConfig mosq2_external_cfg;
extern GenericConfig Genericcfg;

// Record-token positions from the collector's control files.
extern uint16_t ui16_MQTTRecordIndex;
extern uint16_t ui16_EmeterTimeStampIndex;
extern uint16_t ui16_MQTTRecordIndexRS232;
extern uint16_t ui16_EmeterTimeStampIndexRS232;

// Clears the two broker records and Genericcfg.
void InitGlobals();

// Reads every configuration file in the daemon's fixed order; a file that
// cannot be read leaves its values cleared, and each of the forwarder's own
// five files that cannot be read is named with where it was looked for.
// Returns how many of those five were read.
int ReadConfigFiles();

// FixedPacketConfig.cfg as this daemon reads it: no switch is required, each
// missing one is reported and the others are still read. 0, or -1 when the
// file cannot be read.
int ReadFixedPacketConfig(OstrelConfigRecord& config, const std::string& path);

// Start-up warnings about a configuration that cannot work as the roles need:
// missing topic slots, token positions outside the record, positions other
// than the collector's standard layout. Printed and logged.
void WarnAboutConfiguration();

}  // namespace gw::mqtt
