// The forwarder's log file: "[dd/mm/yyyy HH:MM:SS]:<message>" lines appended
// to LogFileDir + LogFileName, each followed by a logrotate run on
// /etc/logrotate.d/QuenbyLogrotateConfig.
#pragma once

#include <string>

namespace gw::fwd {

// Makes `log_path` (a board path; may be empty: then every line fails to open
// and only the failure is printed) the log file, with the day-first stamp and
// the forwarder's logrotate configuration.
void SetUpFileLogger(const std::string& log_path, const char* logrotate_config);

// Appends one line to the log file and runs logrotate.
void FileLogger(const std::string& message);

}  // namespace gw::fwd
