#include "forwarding/file_logger.h"

#include <cstdio>
#include <ctime>

#include "common/log.h"
#include "common/time_utils.h"

namespace gw::fwd {

void DayFirstStamp(char* buffer, size_t size) {
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        snprintf(buffer, size, "01/01/1970 00:00:00");
        return;
    }
    snprintf(buffer, size, "%s", FormatDayFirst(local).c_str());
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
