#include "mqtt_forwarder/ostrel_log.h"

#include <cstdio>
#include <cstring>

#include "common/log.h"

namespace gw::mqtt {

const char* const kOstrelLogrotateConfig = "/etc/logrotate.d/OstrelLogrotateConfig";

namespace {

std::string g_log_path;  // written once at start, read-only afterwards

// "[dd/mm/yyyy HH:MM:SS]:" and the line end leave this much of a 2047-byte line.
constexpr size_t kLogMessageMax = 2000;

}  // namespace

void SetOstrelLogPath(const std::string& log_file_dir, const std::string& log_file_name) {
    g_log_path = log_file_dir + log_file_name;
    // The same log writer as the HTTP forwarder's, on this daemon's file and
    // logrotate configuration.
    SetUpDayFirstLogFile(g_log_path, kOstrelLogrotateConfig);
}

const std::string& OstrelLogPath() {
    return g_log_path;
}

void FileLogger(const std::string& message) {
    // The log writer keeps lines of at most 2047 bytes and would lose the line
    // end of a longer one (a full DbPacket is 2047 characters alone), gluing the
    // next entry onto it: cut the message so that its line keeps its end.
    if (message.size() > kLogMessageMax) {
        ::FileLogger(message.substr(0, kLogMessageMax));
        return;
    }
    ::FileLogger(message);
}

}  // namespace gw::mqtt
