#include "forwarding/file_logger.h"

#include <cstdio>
#include <ctime>

#include "common/log.h"

namespace gw::fwd {

void DayFirstStamp(char* buffer, size_t size) {
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        snprintf(buffer, size, "01/01/1970 00:00:00");
        return;
    }
    snprintf(buffer, size, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

void SetUpFileLogger(const std::string& log_path, const char* logrotate_config) {
    SetLogStampFunction(DayFirstStamp);
    SetLogFile(log_path.c_str());
    SetLogRotateConfig(logrotate_config);
}

void FileLogger(const std::string& message) {
    vFileLogger(message.c_str());
}

}  // namespace gw::fwd
