// The 1-wire temperature sensors, as the 1-wire file system mounted at
// /velm/1wire/ shows them: one directory per sensor, named by its family
// code and address (28.XXXXXXXXXXXX), holding a "temperature" file whose
// first line is the temperature in degrees Celsius as text. Used by the
// temperature service and the 1-wire test tools. Paths are board paths
// (opened below GATEWAY_ROOT when it is set).
#pragma once

#include <cstddef>
#include <string>

namespace gw::io {

// The mount point of the 1-wire file system.
constexpr const char* kOneWireDir = "/velm/1wire/";
// The path texts of the readers hold 99 characters.
constexpr size_t kOneWirePathChars = 99;

// "/velm/1wire/<id>/temperature".
std::string TemperatureSensorPath(const std::string& sensor_id);

// True when `sensor_id` names a directory of the mount point itself: not
// empty, no '/', not "." or "..". Any other id would read a file elsewhere.
bool ValidSensorId(const std::string& sensor_id);

enum class OneWireRead {
    kOk,
    kOpenFailed,  // the file could not be opened (errno tells why)
    kReadFailed,  // opened, but a read failed or the sensor did not answer in time
};

// Reads the first line of the file at `board_path` (without its line end,
// "\n" or "\r\n") into *line, keeping at most `max_chars` characters. A
// sensor that keeps the reader waiting (a file that is not a regular one and
// gives no data) is given up after `timeout_ms` milliseconds. An empty file
// gives an empty line.
OneWireRead ReadFirstLine(const std::string& board_path, size_t max_chars, int timeout_ms,
                          std::string* line);

}  // namespace gw::io

namespace gw::io {

// The 1-wire test tools' reading of sensor `sensor_id`: prints its path on a
// line of its own when it fits the 99-character path text (a longer one is
// cut to it, not printed, and the cut path is read), reads the first line
// (999 characters at most) and prints
// "Temperature of <id> = <text> Degree Celsius \n". A file that cannot be
// opened prints "fopen(): <error>" on standard error (a sensor that cannot
// be read "read(): <error>") and gives false.
bool PrintSensorTemperature(const std::string& sensor_id);

}  // namespace gw::io
