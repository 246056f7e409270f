// The poller's log files and time stamp.
#pragma once

#include <string>

namespace gw::meter {

constexpr const char* kPellmarLogDir = "/tmp/Log/Pellmar";
constexpr const char* kPellmarLogFile = "/tmp/Log/Pellmar/EnergyMeterLogrotateLog.txt";
constexpr const char* kPellmarLogRotateConfig = "/etc/logrotate.d/EnergyMeterLogrotateConfig";
constexpr const char* kComStatusLogFile = "/tmp/Log/Pellmar/COMStatusLogs.txt";

// "[stamp]:text\n" into EnergyMeterLogrotateLog.txt, then logrotate.
void WriteLogRotateLog(const std::string& text);
// "[stamp]:text\n" into COMStatusLogs.txt (no logrotate, no success print).
void WriteCOMStatusLog(const std::string& text);

}  // namespace gw::meter
