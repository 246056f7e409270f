// Facts the forwarders take from other daemons' configuration files: where
// the record number and read time stand in a DbPacket (the collector's
// per-database control files), how many sources there are
// (DataSourcesConfig.cfg), and the input, sensor and device counts with the
// inputs' enable flags (the analog, digital, temperature and SNMP services).
#pragma once

#include <cstdint>
#include <string>

#include "forwarding/json_config.h"

namespace gw::fwd {

// Record-token positions, counted from 0 at the start mark.
struct RecordTokenIndexes {
    uint16_t ui16_HTTPRecordIndex = 0;            // EMeterRS485RecordNumberIndex
    uint16_t ui16_EmeterTimeStampIndex = 0;       // EMeterRS485RecordTimeStampIndex
    uint16_t ui16_HTTPRecordIndexRS232 = 0;       // EMeterRS232RecordNumberIndex
    uint16_t ui16_EmeterTimeStampIndexRS232 = 0;  // EMeterRS232RecordTimeStampIndex
};

// RS485PerDatabaseCtrlConfig.cfg: the RS485 positions. `number_name` and
// `time_name` name the members in the printed lines. 0, or -1 when the file
// cannot be read.
int ReadDBCtrlConfig(RecordTokenIndexes& indexes, const std::string& path,
                     const char* number_name = "ui16_HTTPRecordIndex",
                     const char* time_name = "ui16_EmeterTimeStampIndex");
// RS232PerDatabaseCtrlConfig.cfg: the RS232 positions.
int ReadDBCtrlConfigRS232(RecordTokenIndexes& indexes, const std::string& path,
                          const char* number_name = "ui16_HTTPRecordIndexRS232",
                          const char* time_name = "ui16_EmeterTimeStampIndexRS232");

// DataSourcesConfig.cfg: NoOfSources (required: -1 when missing).
int ReadDataSourcesConfig(JsonConfig& config, const std::string& path,
                          const char* record_name = "QuenbyConfig");
// TamselAppWebConfig.cfg: NoOfAInput and AInput<n>Enable (low 8 bits).
int ReadAInputConfig(JsonConfig& config, const std::string& path,
                     const char* record_name = "QuenbyConfig");
// KestwinAppConfigParameters.cfg: NoOfDInput.
int ReadDInputParametersConfig(JsonConfig& config, const std::string& path,
                               const char* record_name = "QuenbyConfig");
// KestwinAppConfig.cfg: DInput<n>Enable for the inputs counted before.
int ReadDInputConfig(JsonConfig& config, const std::string& path,
                     const char* record_name = "QuenbyConfig");
// OvestaAppConfigParameters.cfg: NoOfTemperatureSensors.
int ReadRTDInputConfig(JsonConfig& config, const std::string& path,
                       const char* record_name = "QuenbyConfig");
// SNMPParametersConfig.cfg: NoofSNMPDevices (printed only).
int ReadSNMPInputConfig(JsonConfig& config, const std::string& path,
                        const char* record_name = "QuenbyConfig");

}  // namespace gw::fwd
