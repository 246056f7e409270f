// The gateway's frames: which queries are valid, the Modbus TCP request made
// of one, the RTU answer made of a TCP answer, and the exception frames,
// against the protocol's examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/modbus_rtu_frame.h"
#include "modbus_gateway/rtu_frames.h"

namespace {

using namespace gw::gateway;

// Appends the upper half of the CRC result first. RTU sends the low CRC byte first, so ModbusCRC16
// has to return the two bytes already swapped: 01 03 00 00 00 01 ends in 84 0A, a result of
// 0x840A. The frame is taken by value, so the caller's bytes stay as they were.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = gw::io::ModbusCRC16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

// Gives "01 83 0B" for three bytes: each one prints as two digits and a space, which with the
// terminator fills the 4-character buffer, and the last space is cut off. No bytes give an empty
// string.
std::string Hex(const uint8_t* bytes, size_t n) {
    std::string text;
    char hex[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        text += hex;
    }
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

// A write of multiple coils or registers with `byte_count` data bytes, whole.
std::vector<uint8_t> WriteMultiple(uint8_t function, uint16_t quantity, uint8_t byte_count) {
    // The start address is fixed at 0 and the quantity goes high byte first: 1968 is 07 B0.
    // Quantity and byte count are not compared here, so a caller can build a frame in which they
    // disagree.
    std::vector<uint8_t> frame = {0x01,
                                  function,
                                  0x00,
                                  0x00,
                                  static_cast<uint8_t>(quantity >> 8),
                                  static_cast<uint8_t>(quantity & 0xFF),
                                  byte_count};
    // The data value is arbitrary; the CRC is computed after it is added.
    frame.resize(frame.size() + byte_count, 0xA5);
    return WithCrc(frame);
}

TEST(GatewayFrames, QueryValidation) {
    // One flipped bit in the last byte is enough to spoil the CRC while the length and fields stay
    // valid.
    std::vector<uint8_t> bad_crc = WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    bad_crc.back() ^= 0x01;
    std::vector<uint8_t> fc7_bad_crc = WithCrc({0x01, 0x07});
    fc7_bad_crc.back() ^= 0x01;
    // Verdict 0 is a valid query, 1 an unsupported function code and -1 a malformed frame. The
    // code is judged before the CRC, so function 7 with a bad CRC is still 1. A byte count of 246
    // makes a frame of 7 + 246 + 2 = 255 bytes. One of 247 makes 256, which still fits an RTU
    // frame, so it is the limit on the byte count that refuses it; for function 0x0F even the
    // quantity agrees, as 1976 / 8 = 247.
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        int verdict;
    } cases[] = {
        {"read holding registers", WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), 0},
        {"write single coil", WithCrc({0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00}), 0},
        {"write multiple registers",
         WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}), 0},
        {"write multiple coils", WithCrc({0x01, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}),
         0},
        {"function code 0", WithCrc({0x01, 0x00, 0x00, 0x00}), 1},
        {"function code 7", WithCrc({0x01, 0x07}), 1},
        {"function code 0x15", WithCrc({0x01, 0x15, 0x00, 0x00}), 1},
        {"unsupported code with a bad CRC", fc7_bad_crc, 1},
        {"three bytes", {0x01, 0x03, 0x00}, -1},
        {"bad CRC", bad_crc, -1},
        {"valid CRC, 4 bytes", WithCrc({0x01, 0x03}), -1},
        {"fc6 cut after the address", WithCrc({0x01, 0x06, 0x00, 0x01}), -1},
        {"fc16 with fewer data bytes than its byte count",
         WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A}), -1},
        {"fc15 carrying the most data bytes (246)", WriteMultiple(0x0F, 1968, 246), 0},
        {"fc16 carrying the most data bytes (246)", WriteMultiple(0x10, 123, 246), 0},
        {"fc16 with a byte count over 246, whole", WriteMultiple(0x10, 124, 247), -1},
        {"fc15 with a byte count over 246, whole", WriteMultiple(0x0F, 1976, 247), -1},
        {"fc3 with a byte too many", WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00}), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidateRtuQuery(c.frame.data(), c.frame.size()), c.verdict) << c.name;
    }
}

TEST(GatewayFrames, TcpRequestOfEachFunctionCode) {
    // Expected requests start with transaction id 42 (00 2A) and protocol id 00 00. The length
    // that follows counts the unit id and everything after it, without the CRC, which Modbus TCP
    // does not carry: 6 for a read, 0B for two registers written with 4 data bytes.
    const struct {
        std::vector<uint8_t> rtu;
        const char* mbap;
    } cases[] = {
        {WithCrc({0x07, 0x03, 0x00, 0x6B, 0x00, 0x03}), "00 2A 00 00 00 06 07 03 00 6B 00 03"},
        {WithCrc({0x07, 0x06, 0x00, 0x01, 0x00, 0x03}), "00 2A 00 00 00 06 07 06 00 01 00 03"},
        {WithCrc({0x07, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}),
         "00 2A 00 00 00 0B 07 10 00 01 00 02 04 00 0A 01 02"},
        {WithCrc({0x07, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}),
         "00 2A 00 00 00 09 07 0F 00 13 00 0A 02 CD 01"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ValidateRtuQuery(c.rtu.data(), c.rtu.size()), 0);
        CommandData query;
        // Set before FillCommandData, which has to leave it alone: the expected bytes begin with
        // this id.
        query.transactionId = 42;
        FillCommandData(c.rtu.data(), c.rtu.size(), query);
        uint8_t out[300];
        const size_t n = BuildMbapQuery(query, out);
        EXPECT_EQ(Hex(out, n), c.mbap);
    }
}

TEST(GatewayFrames, RtuAnswerAndExceptions) {
    // The answer carries the query's slave id, whatever unit id the server used.
    const uint8_t tcp[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0xFF, 0x03, 0x02, 0x00, 0x2A};
    uint8_t rtu[32];
    const size_t m = TcpToRtuResponse(tcp, sizeof tcp, 0x01, rtu);
    // The 6 bytes before the unit id go and 2 CRC bytes come, so 11 bytes become 7.
    EXPECT_EQ(m, sizeof tcp - 4);
    const std::vector<uint8_t> expected = WithCrc({0x01, 0x03, 0x02, 0x00, 0x2A});
    EXPECT_EQ(Hex(rtu, m), Hex(expected.data(), expected.size()));
    // No function code: no answer to relay.
    EXPECT_EQ(TcpToRtuResponse(tcp, 7, 0x01, rtu), 0u);

    // An exception is the slave id, the function code with its top bit set (03 becomes 83, 07
    // becomes 87), the exception code and the CRC: 5 bytes.
    const struct {
        uint8_t slave, function, code;
        const char* frame;
    } exceptions[] = {
        {1, 3, kGatewayTargetFailed, "01 83 0B 00 F7"},
        {1, 7, kIllegalFunction, "01 87 01 82 30"},
        {2, 3, kGatewayPathUnavailable, "02 83 0A 31 37"},
        {4, 3, kGatewayTargetFailed, "04 83 0B 10 F6"},
    };
    for (const auto& e : exceptions) {
        uint8_t out[kExceptionLength];
        ASSERT_EQ(BuildRtuException(e.slave, e.function, e.code, out), kExceptionLength);
        EXPECT_EQ(Hex(out, sizeof out), e.frame);
    }
}

}  // namespace
