// The six record sources and the board's table limits that the record formats
// fix. Every daemon that stores, forwards or schedules records counts the
// sources and sizes its per-line tables from here.
#pragma once

namespace gw::records {

// The six record sources, in the order the collector visits its databases.
// A source's value is its index in per-source tables.
enum Source : int { kAIO = 0, kDIO = 1, kTemperature = 2, kRS485 = 3, kRS232 = 4, kSNMP = 5 };

constexpr int kSourceCount = 6;

// "AIO", "DIO", "TEMPERATURE", "RS485", "RS232", "SNMP"; "" for no source.
const char* SourceName(Source source);

// The name a source's keys carry in DataSourcesConfig.cfg
// ("<name>DataSourceEnable", ...): "AIO" for 0, "DIO" for 1, "TEMPERATURE"
// for 2, nullptr for any other index (the line sources have numbered keys of
// their own).
const char* GetDataSourceName(int index);

// Lines of each kind a data-sources table holds.
constexpr int kMaxRS485Lines = 10;
constexpr int kMaxRS232Lines = 1;
constexpr int kMaxSNMPLines = 1;

// Devices of one line: meters of an RS485 line, devices of the RS232 port,
// SNMP devices.
constexpr int kMaxMetersPerLine = 100;
constexpr int kMaxRS232Devices = 10;
constexpr int kMaxSNMPDevices = 10;

}  // namespace gw::records
