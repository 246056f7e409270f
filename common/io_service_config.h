// The generic settings file of the I/O services (the digital I/O and the
// temperature service): read interval, hold mode, clear options and the log
// file's directory and name.
#pragma once

#include <cstdint>
#include <string>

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

// Reads InputReadProcessInterval, HoldPrevState,
// ClearPrevStatesBasedOnHTTPRequest, ClearPrevStatesBasedOnFTPRequest,
// LogFileDir and LogFileName (texts cut to kLogNameChars) from `path` (board
// path). A missing key prints "No '%s' setting in configuration file\n" and
// leaves its field as it was. 0, or -1 when the file cannot be read.
int ReadGenericConfig(IoGenericConfig* config, const std::string& path);

// The log file path: the directory directly followed by the file name.
std::string LogFilePath(const IoGenericConfig& config);

}  // namespace gw::iosvc
