// RS485DeviceConfig.cfg (line 1) and RS485DeviceConfig2.cfg (line 2): the
// devices of each line, their register blocks and, for line 1, the alarm and
// event definitions the periodic alarm pass watches.
#pragma once

#include <string>

#include "meter_poller/send_params.h"

namespace gw::meter {

// Devices and blocks of line 1 into RS485PortConfig[0]; 0 or -1 (file cannot
// be read or parsed). Counts beyond the tables are clamped with a warning.
int ReadEnergyMeterConfigs(SendParams& params, const std::string& path);
// Alarms and events of line 1; sets runAlarmflagscript when an alarm is enabled.
int ReadEnergyMeterAlarmConfigs(SendParams& params, const std::string& path);
// Devices and blocks of line 2 into RS485PortConfig[1].
int ReadEnergyMeterConfigs2(SendParams& params, const std::string& path);

}  // namespace gw::meter
