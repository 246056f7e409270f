/*
 * Builds read requests and checks their answers as plain byte arrays, without sending or receiving
 * anything itself. Both directions rely on ModbusCRC16, whose result is already swapped into wire
 * order, so its high byte is the first CRC byte in a frame. The checksum runs from a table worked
 * out at compile time.
 */
#include "io/modbus_rtu_frame.h"

#include <array>
#include <cstdio>

namespace gw::io {

namespace {

// The CRC of each byte value from a zero register, in the reflected form the
// protocol uses; one 16-bit table in place of the usual pair of high- and
// low-byte tables.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        // Each round shifts out one bit and applies the polynomial when that bit was 1. For i =
        // 0x80 seven shifts leave 1, and the eighth gives 0 ^ 0xA001, so the entry is 0xA001.
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u)
                                  : static_cast<uint16_t>(crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t ModbusCRC16(const uint8_t* bytes, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        // The low CRC byte combined with the data byte picks the entry, which stands for eight
        // single-bit steps.
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFFu]);
    }
    // The low-order byte travels first: it becomes the high byte of the result.
    return static_cast<uint16_t>(((crc & 0xFFu) << 8) | (crc >> 8));
}

void BuildModbusReadRequest(uint8_t slave, uint8_t function, uint16_t start_register,
                            uint16_t count, uint8_t frame[kReadRequestLength]) {
    frame[0] = slave;
    frame[1] = function;
    frame[2] = static_cast<uint8_t>(start_register >> 8);
    frame[3] = static_cast<uint8_t>(start_register & 0xFFu);
    frame[4] = static_cast<uint8_t>(count >> 8);
    frame[5] = static_cast<uint8_t>(count & 0xFFu);
    // Slave 1, function 3, start 0 and count 10 give 0xC5CD, so the frame ends in C5 CD.
    const uint16_t crc = ModbusCRC16(frame, 6);
    frame[6] = static_cast<uint8_t>(crc >> 8);
    frame[7] = static_cast<uint8_t>(crc & 0xFFu);
}

AnswerCheck CheckReadAnswer(const uint8_t* answer, size_t length, uint8_t slave, uint8_t function,
                            uint16_t count) {
    // This test must stay first: the expected length is at least 5, which keeps every index below
    // inside the answer.
    if (answer == nullptr || length != ReadAnswerLength(count)) {
        return AnswerCheck::kLength;
    }
    // The CRC is checked before the fields, so a damaged address byte is reported as a CRC error
    // and not as another slave.
    const uint16_t crc = ModbusCRC16(answer, length - 2);
    if (answer[length - 2] != (crc >> 8) || answer[length - 1] != (crc & 0xFFu)) {
        return AnswerCheck::kCrc;
    }
    if (answer[0] != slave) {
        return AnswerCheck::kSlave;
    }
    if (answer[1] != function) {
        return AnswerCheck::kFunction;
    }
    // The byte count is a single byte, so a count of 128 or more (256 data bytes) can never match.
    if (answer[2] != 2u * count) {
        return AnswerCheck::kByteCount;
    }
    return AnswerCheck::kOk;
}

const char* AnswerCheckText(AnswerCheck check) {
    switch (check) {
        case AnswerCheck::kOk:
            return "ok";
        case AnswerCheck::kLength:
            return "length mismatch";
        case AnswerCheck::kCrc:
            return "CRC mismatch";
        case AnswerCheck::kSlave:
            return "answer from another slave";
        case AnswerCheck::kFunction:
            return "function code mismatch";
        case AnswerCheck::kByteCount:
            return "byte count mismatch";
    }
    // Reached only with a value outside the enumeration.
    return "unknown";
}

void PrintHexBytes(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::printf("%02X ", bytes[i]);
    }
    std::printf("\n");
}

}  // namespace gw::io
