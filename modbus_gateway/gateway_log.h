// The gateway's log file /root/GatewayLogs/tarnlyd/tarnlydLog.txt and the
// log level that decides which lines reach it.
//
// Start-up and signal lines take the form "[<stamp>]:<text>\n" (LogPlain);
// transaction lines and hex dumps are written by the serial master loop and
// the transaction threads under one log mutex, so entries never mix:
// "[<stamp>] <text>" (LogPrintf, the caller's format carries its own line
// end) and "[<stamp>] Transaction ID <id> : <label> : XX XX ... \n"
// (LogHexDump). logrotate runs on /etc/logrotate.d/tarnlydLogrotateConfig
// after an entry, outside the mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace gw::gateway {

constexpr const char* kLogDir = "/root/GatewayLogs/tarnlyd";
constexpr const char* kLogFile = "/root/GatewayLogs/tarnlyd/tarnlydLog.txt";
constexpr const char* kLogRotateConfig = "/etc/logrotate.d/tarnlydLogrotateConfig";

// LogLevel: 2 until TcpPortConfig.cfg says otherwise. Written before the
// serial master loop starts, read by every thread afterwards.
extern std::atomic<int32_t> g_logLevel;

// Makes the gateway's log file and logrotate configuration the process's.
void InitGatewayLog();

// log_plain: one "[<stamp>]:<text>\n" line (cut to 500 bytes), no mutex.
// perror("open") when the file cannot be opened.
void LogPlain(const char* text);

// log_printf: "[<stamp>] " and the formatted text, under the log mutex.
// "Error: Unable to open %s\n" on standard output when the file cannot be
// opened.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// log_hex_dump: "[<stamp>] Transaction ID %d : %s : " and every byte as
// "%02X ", then a line end, under the log mutex.
void LogHexDump(int id, const char* label, const uint8_t* bytes, size_t count);

// log_time_stamp: the local time as "%04d-%02d-%02d %02d:%02d:%02d".
void LogTimeStamp(char* buffer, size_t size);

}  // namespace gw::gateway
