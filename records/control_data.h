// ControlData: the command processor's order to an I/O service to set one
// output, published with a terminating NUL:
//   "<,<io type>,<number>,<value>,<request id>,>"
// io type 2 (a relay or digital output; value 0 off, 1 on, whole) goes to the
// digital I/O service, types 4 and 6 (an analog output; value with two
// decimals) to the analog service. Any other type carries no value field:
//   "<,<io type>,<number>,<request id>,>"
// The request id is the one the command processor keeps for relay entry 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/record_tokens.h"

namespace gw::records {

// The io type of a relay or digital output switching.
constexpr int32_t kControlDigitalOutput = 2;

struct ControlData {
    int32_t io_type = 0;
    int32_t number = 0;
    int32_t digital_value = 0;  // io type 2
    float analog_value = 0.0f;  // every other io type (written for 4 and 6)
    int32_t request_id = 0;
};

// What the command processor writes, as its commands allow: DO-n-v (outputs
// 1..4, value 0 or 1) and its relay table (relays 1..4, 0 or 1) as type 2,
// SETAO-n-v (outputs 0..255, any value a float takes: "%.2f", "inf" or "-inf"
// beyond a float, "nan") as type 4; the request id is relay entry 1's, any
// 32-bit number. A new control, or a field that can take more, belongs here.
struct ControlDataWriter {
    int32_t io_types[2];
    WriterRange number;
    WriterRange digital_value;
    WriterRange request_id;
};
inline constexpr ControlDataWriter kControlDataWriter = {
    {kControlDigitalOutput, 4}, {0, 255}, {0, 1}, {INT32_MIN, INT32_MAX}};

// The longest control a reader takes whole (the analog service's copy); the
// longest the command processor writes is well inside it.
constexpr size_t kMaxControlDataChars = 99;

// True for the io types whose message carries an analog value.
bool IsAnalogControlType(int32_t io_type);

// The message text with its terminating NUL as the last byte.
std::string WriteControlData(const ControlData& control);

// The message of `payload` (read up to its first NUL), or nullopt unless it
// has exactly six fields: the marks "<" and ">" around io type, number,
// value and request id, each number a whole decimal 32-bit number (an
// optional sign, digits, nothing else) and the value whole for type 2, for
// any other type a value as WrittenFloat (records/record_tokens.h) reads it:
// a number a float holds, or the "inf" / "-inf" of a SETAO value beyond a
// float; "nan" is no value to set an output to. The value-less form of the
// other types is refused: no service acts on it, and the command processor
// sends only types 2 and 4.
std::optional<ControlData> ReadControlData(const std::string& payload);

}  // namespace gw::records
