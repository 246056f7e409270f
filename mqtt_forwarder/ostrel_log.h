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

// Outside text for a log line: control characters (line ends among them)
// become \n, \r, \t or \xHH, so a received payload can never forge or split a
// log line.
std::string EscapeForLog(const std::string& text);

}  // namespace gw::mqtt
