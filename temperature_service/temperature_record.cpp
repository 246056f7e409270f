#include "temperature_service/temperature_record.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/number_parse.h"
#include "io/gpio.h"
#include "io/onewire.h"

namespace gw::ovesta {

namespace {

// The GPIO line driven low before every reading pass.
constexpr uint32_t kOneWirePowerPin = 40;
constexpr const char* kNoTxTime = "00/00/00 00:00:00";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

int Count(const InputPubConfig& config) {
    return config.ui16_NoOfInput < kMaxSensors ? config.ui16_NoOfInput : kMaxSensors;
}

}  // namespace

bool IsFiniteReading(const std::string& text) {
    // The 1-wire file system right-aligns its readings with blanks.
    const size_t start = text.find_first_not_of(' ');
    double value = 0.0;
    return start != std::string::npos && gw::WholeDecimal(text.substr(start), &value);
}

std::string RecordReading(const std::string& text) {
    // Anything but a number would reach the server as a text in place of a
    // temperature (or shift the record's fields): the failure value instead.
    return IsFiniteReading(text) ? text : kFailedReading;
}

int Read_Single_TemperatureSensor(const std::string& sensor_id, std::string* slot) {
    const std::string path = gw::io::TemperatureSensorPath(sensor_id);
    if (path.size() <= gw::io::kOneWirePathChars) {
        std::printf("%s\n", path.c_str());
    }
    std::string line;
    const gw::io::OneWireRead result =
        gw::io::ReadFirstLine(path, kReadingChars, kSensorReadTimeoutMs, &line);
    if (result != gw::io::OneWireRead::kOk) {
        const int err = errno;
        std::fprintf(stderr, "%s: %s\n",
                     result == gw::io::OneWireRead::kOpenFailed ? "fopen()" : "read()",
                     std::strerror(err));
        return -1;
    }
    *slot = line;
    std::printf("Temperature of %s = %s Degree Celsius \n", sensor_id.c_str(), line.c_str());
    return 0;
}

int READ_ALL_TEMPERATURE_SENSORS(const InputPubConfig& config, ReadingTable* table) {
    // The sensors' power pin: an output, low (no shell; the result is not
    // looked at, as the pin is exported elsewhere on the board).
    gw::io::GPIO_DIRECTION(kOneWirePowerPin, "out");
    gw::io::GPIO_WRITE(kOneWirePowerPin, '0');
    for (int i = 0; i < Count(config); ++i) {
        const SensorConfig& sensor = config.InputConfig[static_cast<size_t>(i)];
        std::string& slot = (*table)[static_cast<size_t>(i)];
        std::printf("%s\n", sensor.tempaddress.c_str());
        if (sensor.refused || Read_Single_TemperatureSensor(sensor.tempaddress, &slot) != 0) {
            slot = kFailedReading;
        } else {
            slot = RecordReading(slot);
        }
        std::printf("gui8_CTempInput[%d] : %s\n", i, slot.c_str());
    }
    return 0;
}

std::string PackValues(const InputPubConfig& config, const ReadingTable& table,
                       const std::string& read_time) {
    std::string values;
    if (config.Generic.i32_HoldPrevState == 0) {
        // PackDInput: four positions, the first four sensors (empty when
        // fewer are configured). Between double quotes like every text of
        // the record, or the collector could not store it (a bare field is a
        // number there).
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                values += "-";
            }
            values += i < Count(config) ? table[static_cast<size_t>(i)] : "";
        }
        return Quoted(values) + "," + Quoted(read_time) + ",";
    }
    for (int i = 0; i < Count(config); ++i) {
        if (i > 0) {
            values += "-";
        }
        values += table[static_cast<size_t>(i)];
    }
    return Quoted(values) + "," + Quoted(read_time) + ",";
}

std::string BuildTemperatureRecord(const InputPubConfig& config, int64_t request_id,
                                   const std::string& values_and_time) {
    const gw::records::IoFixedPacketConfig& marks = config.FixedPacket;
    const std::string device = marks.DeviceIDEnable == 1 ? marks.DeviceID : "";
    return Quoted(marks.Registerstartmark) + "," + Quoted(device) + ",0," +
           std::to_string(request_id) + ",\"99\"," + values_and_time + "0," + Quoted(kNoTxTime) +
           "," + Quoted(marks.Registerendmark);
}

}  // namespace gw::ovesta
