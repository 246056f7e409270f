// One reading pass over the configured 1-wire sensors and the
// TemperatureRecord it becomes, for the record collector:
//   "<","GW01",0,5,"99","21.5-99.99","15/01/2024 10:00:00",0,"00/00/00 00:00:00",">" + NUL
// The marks are the Registerstartmark and Registerendmark of
// FixedPacketConfig.cfg, the device id is empty unless DeviceIDEnable is 1,
// the values are the sensors' texts as their files give them, joined by "-".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "temperature_service/ovesta_config.h"

namespace gw::ovesta {

// What a sensor that cannot be read contributes to the record.
constexpr const char* kFailedReading = "99.99";
// Characters kept of a sensor's first line.
constexpr size_t kReadingChars = 49;
// How long a sensor may keep a reading pass waiting.
constexpr int kSensorReadTimeoutMs = 3000;
// The longest record the collector stores whole.
constexpr size_t kCollectorRecordChars = 199;

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr int32_t kHoldPrevStateRange[] = {0, 1, 2, -1};
constexpr int32_t kDeviceIDEnableRange[] = {0, 1, 2};
constexpr int kSensorCountRange[] = {0, 1, 4, kMaxSensors};

using ReadingTable = std::array<std::string, kMaxSensors>;

// True when `text` is wholly a finite decimal number: blanks before it, an
// optional sign, digits with an optional decimal point, an optional
// exponent, and nothing after it (no hexadecimal, NaN or infinity, no value
// beyond a double's range).
bool IsFiniteReading(const std::string& text);

// A sensor's text as it goes into the record: unchanged (leading blanks
// included) when IsFiniteReading, otherwise kFailedReading. An empty first
// line, a ',', '"' or control character, "nan", "12.5abc" all become the
// failure value.
std::string RecordReading(const std::string& text);

// Read_Single_TemperatureSensor: the sensor's first line into *slot. 0, or
// -1 when the file cannot be opened, cannot be read or the sensor keeps the
// reader waiting.
int Read_Single_TemperatureSensor(const std::string& sensor_id, std::string* slot);

// READ_ALL_TEMPERATURE_SENSORS: drives GPIO 40 low as an output, then reads
// every configured sensor into its slot (kFailedReading for a sensor that
// cannot be read or whose id was refused). 0.
int READ_ALL_TEMPERATURE_SENSORS(const InputPubConfig& config, ReadingTable* table);

// Fields 6 and 7: the values and the read time. HoldPrevState 1 (and any
// value but 0): "v1-...-vn","<time>",; HoldPrevState 0: the first four slots
// joined by "-", "v1-v2-v3-v4","<time>",.
std::string PackValues(const InputPubConfig& config, const ReadingTable& table,
                       const std::string& read_time);

// The whole record text (without its NUL) for `request_id`.
std::string BuildTemperatureRecord(const InputPubConfig& config, int64_t request_id,
                                   const std::string& values_and_time);

}  // namespace gw::ovesta
