// The generic settings file of the I/O services (the digital I/O and the
// temperature service): read interval, hold mode, clear options and the log
// file's directory and name; and the way every I/O service opens one of its
// configuration files, so that a site learns which file or key to restore.
#pragma once

#include <cstdint>
#include <string>

#include "common/config_reader.h"

namespace gw::iosvc {

// Longest log directory and log file name kept from the file.
constexpr size_t kLogNameChars = 50;

struct IoGenericConfig {
    uint32_t ui32_InputReadProcessInterval = 0;  // milliseconds between passes
    int32_t i32_HoldPrevState = 0;               // 1 latch mode, 0 plain mode
    int32_t i32_ClearPrevStatesBasedOnHTTPRequest = 0;
    int32_t i32_ClearPrevStatesBasedOnFTPRequest = 0;
    std::string i8_LogFileDir;
    std::string i8_LogFileName;
};

// One configuration file of an I/O service, loaded for one reader. A file
// that cannot be read is named once per process with where it was looked
// for and `consequence` ("<daemon>: cannot read <where>; <consequence>");
// when the reader is done (the object ends) the keys it looked up and did
// not find are listed with the file in one line. Without a daemon name
// nothing is reported.
class ServiceConfigFile {
  public:
    ServiceConfigFile(const char* daemon, const std::string& path, const std::string& consequence);
    ~ServiceConfigFile();
    ServiceConfigFile(const ServiceConfigFile&) = delete;
    ServiceConfigFile& operator=(const ServiceConfigFile&) = delete;

    bool Loaded() const { return reader_.Loaded(); }
    const gw::ConfigReader& Get() const { return reader_; }

  private:
    const char* daemon_;
    gw::ConfigReader reader_;
};

// Names a file that could not be read as ServiceConfigFile does (once per
// process and path), for a file a shared reader of another floor opens.
void ReportUnreadableServiceFile(const char* daemon, const std::string& path,
                                 const std::string& consequence);

// Reads InputReadProcessInterval, HoldPrevState,
// ClearPrevStatesBasedOnHTTPRequest, ClearPrevStatesBasedOnFTPRequest,
// LogFileDir and LogFileName (texts cut to kLogNameChars) from `path` (board
// path). A HoldPrevState other than 0 or 1 is taken as `other_hold_taken_as`
// (0, plain mode, unless the daemon says otherwise), with a warning. A missing key prints "No '%s'
// setting in configuration file\n" and leaves its field as it was. With `daemon`, an unreadable
// file and the keys the file lacks are named as ServiceConfigFile does. 0, or -1 when the file
// cannot be read.
int ReadGenericConfig(IoGenericConfig* config, const std::string& path,
                      const char* daemon = nullptr, int32_t other_hold_taken_as = 0);

// What a daemon without its generic file or one of its keys goes without.
constexpr const char* kGenericConsequence =
    "no log file (LogFileDir, LogFileName) and no read interval (InputReadProcessInterval)";

// The log file path: the directory directly followed by the file name.
std::string LogFilePath(const IoGenericConfig& config);

}  // namespace gw::iosvc
