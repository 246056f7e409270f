#include "modbus_gateway/rtu_frames.h"

#include <cstring>

#include "io/modbus_rtu_frame.h"

namespace gw::gateway {

namespace {

constexpr size_t kMaxWriteByteCount = 246;  // a write PDU of 253 bytes

void PutCrc(uint8_t* frame, size_t length) {
    const uint16_t crc = gw::io::ModbusCRC16(frame, length);
    frame[length] = static_cast<uint8_t>(crc >> 8);
    frame[length + 1] = static_cast<uint8_t>(crc & 0xFFu);
}

uint16_t Word(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void PutWord(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value & 0xFFu);
}

}  // namespace

bool SupportedFunctionCode(uint8_t function) {
    return (function >= 1 && function <= 6) || function == 15 || function == 16;
}

int ValidateRtuQuery(const uint8_t* frame, size_t n) {
    if (n < 4) {
        return -1;
    }
    const uint8_t function = frame[1];
    if (!SupportedFunctionCode(function)) {
        return 1;
    }
    // A frame shorter or longer than its function code asks for would give a
    // server CRC bytes or nothing as register values: it is no query.
    size_t expected = 8;
    if (function == 15 || function == 16) {
        if (n < 7 || frame[6] > kMaxWriteByteCount) {
            return -1;
        }
        expected = 9u + frame[6];
    }
    if (n != expected) {
        return -1;
    }
    const uint16_t crc = gw::io::ModbusCRC16(frame, n - 2);
    return crc == Word(frame + n - 2) ? 0 : -1;
}

void FillCommandData(const uint8_t* frame, size_t n, CommandData& query) {
    query.slaveId = frame[0];
    query.functionCode = frame[1];
    if (n < 6) {
        return;
    }
    query.startAddress = Word(frame + 2);
    switch (query.functionCode) {
        case 5:
        case 6:
            query.byteCount = 2;
            query.data[0] = frame[4];
            query.data[1] = frame[5];
            break;
        case 15:
        case 16:
            query.quantity = Word(frame + 4);
            if (n >= 7) {
                query.byteCount = frame[6];
                for (size_t i = 0; i < query.byteCount && 7 + i < n; ++i) {
                    query.data[i] = frame[7 + i];
                }
            }
            break;
        default:
            query.quantity = Word(frame + 4);
            break;
    }
}

size_t BuildMbapQuery(const CommandData& query, uint8_t* out) {
    size_t pdu = 0;  // bytes from the unit identifier on
    PutWord(out, query.transactionId);
    PutWord(out + 2, 0);
    out[6] = query.slaveId;
    out[7] = query.functionCode;
    PutWord(out + 8, query.startAddress);
    switch (query.functionCode) {
        case 5:
        case 6:
            std::memcpy(out + 10, query.data.data(), query.byteCount);
            pdu = 4u + query.byteCount;
            break;
        case 15:
        case 16:
            PutWord(out + 10, query.quantity);
            out[12] = query.byteCount;
            std::memcpy(out + 13, query.data.data(), query.byteCount);
            pdu = 7u + query.byteCount;
            break;
        default:
            PutWord(out + 10, query.quantity);
            pdu = 6;
            break;
    }
    PutWord(out + 4, static_cast<uint16_t>(pdu));
    return pdu + 6;
}

size_t TcpToRtuResponse(const uint8_t* answer, size_t r, uint8_t slave, uint8_t* out) {
    if (r < kMbapHeaderLength + 1) {
        return 0;  // no function code: nothing to relay
    }
    // The master knows its slave by the id it asked: a server that answers
    // with unit 0 or 255 must not make the answer one the master ignores.
    out[0] = slave;
    std::memcpy(out + 1, answer + kMbapHeaderLength, r - kMbapHeaderLength);
    const size_t length = r - 6;
    PutCrc(out, length);
    return length + 2;
}

size_t BuildRtuException(uint8_t slave, uint8_t function, uint8_t code, uint8_t* out) {
    out[0] = slave;
    out[1] = static_cast<uint8_t>(function | 0x80u);
    out[2] = code;
    PutCrc(out, 3);
    return kExceptionLength;
}

}  // namespace gw::gateway
