// The read request frame and the check of its answer, against the protocol's
// published frames.
#include "io/modbus_rtu_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gw::io::AnswerCheck;

std::vector<uint8_t> Request(uint8_t slave, uint8_t function, uint16_t start, uint16_t count) {
    std::vector<uint8_t> frame(gw::io::kReadRequestLength);
    gw::io::BuildModbusReadRequest(slave, function, start, count, frame.data());
    return frame;
}

TEST(ModbusRtuFrame, ReadRequestsCarryTheCrcLowByteFirst) {
    EXPECT_EQ(Request(1, 3, 0, 10),
              (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    EXPECT_EQ(Request(1, 3, 0, 1),
              (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    // An exception frame of the gateway: 01 83 0B and its CRC 00 F7.
    const uint8_t exception[] = {0x01, 0x83, 0x0B};
    EXPECT_EQ(gw::io::ModbusCRC16(exception, sizeof exception), 0x00F7);
}

TEST(ModbusRtuFrame, OnlyTheAnswerOfThisSlaveToThisRequestPasses) {
    // 01 03 04 00 0A 01 FF + CRC: two registers of slave 1.
    std::vector<uint8_t> good = {0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0xFF};
    const uint16_t crc = gw::io::ModbusCRC16(good.data(), good.size());
    good.push_back(static_cast<uint8_t>(crc >> 8));
    good.push_back(static_cast<uint8_t>(crc & 0xFF));
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> a = good;
        a[at] = value;
        // A changed header gets a fresh CRC so that only the header is wrong.
        if (at < a.size() - 2) {
            const uint16_t c = gw::io::ModbusCRC16(a.data(), a.size() - 2);
            a[a.size() - 2] = static_cast<uint8_t>(c >> 8);
            a[a.size() - 1] = static_cast<uint8_t>(c & 0xFF);
        }
        return a;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> answer;
        AnswerCheck expected;
    } cases[] = {
        {"good", good, AnswerCheck::kOk},
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), AnswerCheck::kLength},
        {"CRC", with(good.size() - 1, good.back() ^ 0x01), AnswerCheck::kCrc},
        {"slave", with(0, 2), AnswerCheck::kSlave},
        {"function", with(1, 4), AnswerCheck::kFunction},
        {"byte count", with(2, 3), AnswerCheck::kByteCount},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gw::io::CheckReadAnswer(c.answer.data(), c.answer.size(), 1, 3, 2), c.expected)
            << c.name;
    }
}

}  // namespace
