// Modbus RTU frames built and checked without a Modbus library: the CRC-16
// of Modbus over a serial line (polynomial 0xA001, reflected), the 8-byte read request of
// function 3 or 4, the check of its answer, and the hexadecimal dump of a
// frame. The RS232 poller, the RS232 test tool and the Modbus gateway use
// them; this is the one CRC function of the tree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::io {

// Bytes of a read request: slave, function, start (2), count (2), CRC (2).
constexpr size_t kReadRequestLength = 8;

// CRC-16/MODBUS (polynomial 0xA001 reflected, both CRC bytes starting at
// 0xFF) over `length` bytes. The high byte of the result is the CRC byte sent
// first on the wire (the low-order byte of the CRC), the low byte the one
// sent second, so a frame carries the CRC in the standard order.
uint16_t ModbusCRC16(const uint8_t* bytes, size_t length);

// Fills `frame` with the read request: slave address, function code, start
// register and register count high byte first, then the CRC over the first 6
// bytes (the high byte of ModbusCRC16's result first).
void BuildModbusReadRequest(uint8_t slave, uint8_t function, uint16_t start_register,
                            uint16_t count, uint8_t frame[kReadRequestLength]);

// Length of a full answer to a read of `count` registers: slave, function,
// byte count, 2 x count data bytes and the CRC.
constexpr size_t ReadAnswerLength(uint16_t count) {
    return 2u * count + 5u;
}

// What CheckReadAnswer found.
enum class AnswerCheck { kOk, kLength, kCrc, kSlave, kFunction, kByteCount };

// Checks an answer to a read of `count` registers from `slave` with
// `function`: its length, its CRC, then slave address, function code and byte
// count (2 x count), in that order; the first mismatch is returned.
AnswerCheck CheckReadAnswer(const uint8_t* answer, size_t length, uint8_t slave, uint8_t function,
                            uint16_t count);

// A short text naming the mismatch ("CRC mismatch", ...); "ok" for kOk.
const char* AnswerCheckText(AnswerCheck check);

// Prints each byte as "%02X " on standard output, then a line end.
void PrintHexBytes(const uint8_t* bytes, size_t count);

}  // namespace gw::io
