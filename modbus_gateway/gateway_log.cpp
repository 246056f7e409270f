/*
 * Builds each log entry whole in memory and hands it to AppendLogText in one call. A negative
 * result is reported on the console and the entry is dropped; any other result is passed to
 * RotateLogIfDue as the size. LogPrintf and LogHexDump share WriteEntry and its mutex, while
 * LogPlain appends directly. InitGatewayLog comes first, as it sets the path the entries go to.
 */
#include "modbus_gateway/gateway_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/root_path.h"

namespace gw::gateway {

std::atomic<int32_t> g_logLevel{2};

namespace {

std::mutex g_log_mutex;  // one log entry at a time

constexpr size_t kPlainLineSize = 500;

std::string Stamp() {
    char stamp[64];
    LogTimeStamp(stamp, sizeof stamp);
    return stamp;
}

// Writes one entry under the log mutex; logrotate runs after the mutex is
// released.
void WriteEntry(const std::string& entry) {
    long long size;
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        size = AppendLogText(entry);
    }
    if (size < 0) {
        std::printf("Error: Unable to open %s\n", RootPath(kLogFile).c_str());
        return;
    }
    RotateLogIfDue(size);
}

}  // namespace

void InitGatewayLog() {
    SetLogFile(kLogFile);
    SetLogRotateConfig(kLogRotateConfig);
}

void LogTimeStamp(char* buffer, size_t size) {
    const time_t now = time(nullptr);
    struct tm t;
    // On failure t is unset, so a fixed text of the same 19 characters keeps the line layout.
    if (localtime_r(&now, &t) == nullptr) {
        std::snprintf(buffer, size, "0000-00-00 00:00:00");
        return;
    }
    std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void LogPlain(const char* text) {
    std::string line = "[" + Stamp() + "]:" + (text != nullptr ? text : "");
    // Leaves room for the line end: with a 22-character prefix, 476 characters of text survive and
    // the line ends at 499 bytes.
    if (line.size() > kPlainLineSize - 2) {
        line.resize(kPlainLineSize - 2);
    }
    line += '\n';
    const long long size = AppendLogText(line);
    if (size < 0) {
        std::perror("open");
        return;
    }
    RotateLogIfDue(size);
}

void LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatText(format, args);
    va_end(args);
    WriteEntry("[" + Stamp() + "] " + text);
}

void LogHexDump(int id, const char* label, const uint8_t* bytes, size_t count) {
    std::string entry = "[" + Stamp() + "] Transaction ID " + std::to_string(id) + " : " +
                        (label != nullptr ? label : "") + " : ";
    // Two digits, a space and the terminator: 0x0A becomes "0A ".
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        entry += hex;
    }
    entry += '\n';
    WriteEntry(entry);
}

}  // namespace gw::gateway
