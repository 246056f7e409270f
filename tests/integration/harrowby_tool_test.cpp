// Harrowby, the RS232 test tool, against a simulated device on the RS232
// pty: the answer's bytes printed in hexadecimal, the slave id taken from the
// argument's low 8 bits, and an exception answer that is never whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/support/gwtest.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/rtu_responder.h"

namespace {

using namespace gwtest;

constexpr const char* kConfig = board::kHarrowbyCfg;

class HarrowbyTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Harrowby"));
        ASSERT_TRUE(
            pty.Start(root.Path(board::kSerialRS232), root.Path(board::kSerialRS232Device)));
    }

    TempRoot root;
    PtyPair pty;
};

TEST_F(HarrowbyTool, PrintsTheAnswerBytesOfTheSlaveNamedByTheArgument) {
    ModbusRtuSim device;
    device.Slave(1).SetHolding(0, {0x000A, 0x01FF});
    device.Slave(44).SetHolding(0, {0x1234, 0x0000});
    ASSERT_TRUE(device.Start(pty.B()));
    const struct {
        const char* argument;
        std::vector<uint8_t> answer;
    } cases[] = {
        {"1", ReadAnswer(1, 3, {0x000A, 0x01FF})},
        {"300", ReadAnswer(44, 3, {0x1234, 0x0000})},  // 300 mod 256 = 44
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        Process tool;
        ASSERT_TRUE(tool.Start("Harrowby", {c.argument}));
        const auto status = tool.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Describe(), "exit 0");
        const std::string out = tool.Stdout();
        EXPECT_NE(out.find("Bytes read : 9\n"), std::string::npos) << out;
        std::string bytes = "hex values:";
        for (uint8_t b : c.answer) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            bytes += hex;
        }
        EXPECT_NE(out.find(bytes + "\n"), std::string::npos) << out;
    }
}

TEST_F(HarrowbyTool, AShortAnswerIsAskedAgainUntilAWholeOneComes) {
    // A Modbus exception (5 bytes) three times, then the whole answer.
    RtuResponder device;
    ASSERT_TRUE(device.Start(pty.B(), [&device](const std::vector<uint8_t>&) {
        if (device.Requests() <= 3) {
            std::vector<uint8_t> exception = {0x01, 0x83, 0x02};
            const uint16_t crc = ModbusCrc16(exception.data(), exception.size());
            exception.push_back(static_cast<uint8_t>(crc & 0xFF));
            exception.push_back(static_cast<uint8_t>(crc >> 8));
            return exception;
        }
        return ReadAnswer(1, 3, {0x0001, 0x0002});
    }));
    root.SetConfigValue(kConfig, "sleep_in_milliseconds", "20");
    Process tool;
    ASSERT_TRUE(tool.Start("Harrowby", {"1"}));
    const auto status = tool.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    const std::string out = tool.Stdout();
    EXPECT_EQ(CountOccurrences(out, " Read Failed"), 3) << out;
    EXPECT_NE(out.find("count_1 = 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bytes read : 9\nhex values:01 03 04 00 01 00 02 "), std::string::npos)
        << out;
}

TEST_F(HarrowbyTool, WithoutASlaveIdItSaysSoAndEnds) {
    Process tool;
    ASSERT_TRUE(tool.Start("Harrowby"));
    const auto status = tool.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_NE(tool.Stdout().find("Please enter Slave ID"), std::string::npos);
}

}  // namespace
