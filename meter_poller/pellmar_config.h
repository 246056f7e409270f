// The poller's start-up configuration, read once in a fixed order.
#pragma once

#include <cstdint>
#include <string>

#include "meter_poller/send_params.h"
#include "records/board_files.h"

namespace gw::meter {

// The board paths of the poller's files (each opened through RootPath).
using records::kDataSourcesConfigPath;
using records::kFixedPacketConfigPath;
using records::kRS485DeviceConfig2Path;
using records::kRS485DeviceConfigPath;
extern const char* const kPellmarMqttConfigPath;
extern const char* const kGenericFilePath;

// DataSourcesConfig.cfg: the poller's three keys. 0 or -1.
int ReadSourceConfig(SendParams& params, const std::string& path);

// All files in order; 0, or -1 at the first file that cannot be read (named
// with where it was looked for).
int ReadPellmarConfigs(SendParams& params);

// The main loop's pause when MainLoopWaitIntervalInMilliSeconds is missing or
// not above 0: the loop never spins.
constexpr int kMainLoopWaitFloorMs = 100;

// The main loop's pause for a configured value.
uint32_t MainLoopPauseMs(int32_t configured);

}  // namespace gw::meter
