// The request scheduler's configuration: what it takes from the record
// collector's DataSourcesConfig.cfg, CorvaneGeneric.cfg and CorvaneMqtt.cfg
// and from the system copy of FixedPacketConfig.cfg, read once at start-up
// into CorvaneMainStructure.
#pragma once

#include <cstdint>
#include <string>

#include "records/collector_settings.h"
#include "records/io_fixed_packet_config.h"
#include "records/record_source.h"

namespace gw::vendrik {

// The system configuration directory's copy of the fixed-packet file (the
// site ids), not the I/O services' one of records/board_files.h.
constexpr const char* kSystemFixedPacketConfigPath =
    "/velm/etc/Velm/Config/FixedPacketAppComponent/FixedPacketConfig.cfg";

// Table sizes.
constexpr int kMaxSources = gw::records::kMaxSettingSources;
constexpr int kMaxTopics = gw::records::kMaxSettingTopics;
constexpr int kMaxMetersPerRS485Line = 20;  // request counters and flags per line
constexpr size_t kMaxSubscribeTopic = 99;
constexpr size_t kMaxPublishTopic = 199;
using gw::records::kMaxMetersPerLine;
using gw::records::kMaxRS232Lines;
using gw::records::kMaxRS485Lines;
using gw::records::kMaxSNMPDevices;
using gw::records::kMaxSNMPLines;

// The collector's files, in the collector's own form.
using CorvaneSourcesConfigT = gw::records::DataSourcesSettings;
using CorvaneGenericConfigT = gw::records::CollectorGenericSettings;
using CorvaneMqttTopicsT = gw::records::CollectorTopicsSettings;

// Fixed-packet values (stored, not used by the scheduler), in the form the
// other readers of FixedPacketConfig.cfg have.
using CorvaneSiteConfigT = gw::records::IoFixedPacketConfig;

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
