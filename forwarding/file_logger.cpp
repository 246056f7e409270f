/*
 * Passes log settings and lines to the shared logger; FileLogger names no file, so SetUpFileLogger
 * has to run before it.
 */
#include "forwarding/file_logger.h"

#include "common/log.h"
#include "common/time_utils.h"

namespace gw::fwd {

void SetUpFileLogger(const std::string& log_path, const char* logrotate_config) {
    SetLogFile(log_path.c_str());
    SetLogStampFunction(::GetDayFirstTimeStampQuiet);
    SetLogRotateConfig(logrotate_config);
}

void FileLogger(const std::string& message) {
    vFileLogger(message.c_str());
}

}  // namespace gw::fwd
