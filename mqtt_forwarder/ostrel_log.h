// The MQTT forwarder's log file: LogFileDir immediately followed by LogFile of
// OstrelGeneric.cfg, one "[dd/mm/yyyy HH:MM:SS]:<message>" line per entry,
// logrotate on /etc/logrotate.d/OstrelLogrotateConfig after every line.
#pragma once

#include <string>

namespace gw::mqtt {

extern const char* const kOstrelLogrotateConfig;

// Sets the log path (plain concatenation of the two settings), the day-first
// stamp and the logrotate configuration. Call once at start.
void SetOstrelLogPath(const std::string& log_file_dir, const std::string& log_file_name);

// The log path as built ("" when neither setting was read).
const std::string& OstrelLogPath();

// Appends one line to the log file and rotates it. Safe from any thread.
void FileLogger(const std::string& message);

}  // namespace gw::mqtt
