// Harrowby, the RS232 test tool, against a simulated device on the RS232
// pty: the answer's bytes printed in hexadecimal, the slave id taken from the
// argument's low 8 bits, an exception answer that is never whole, the command
// lines it refuses before the port is touched, and a port that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

// The command line is checked whole before the file or the port: the usage,
// status 0 for -h / --help, 1 for any other form, and not a byte on the line
// ("--help" once asked slave 0, the broadcast address; so would 256).
TEST_F(HarrowbyTool, ArgumentsAreCheckedBeforeThePortIsTouched) {
    RtuResponder line;
    ASSERT_TRUE(line.Start(pty.B(), [](const std::vector<uint8_t>& request) {
        return ReadAnswer(request[0], 3, {0x0001, 0x0002});
    }));
    const struct {
        std::vector<std::string> args;
        const char* status;
        const char* line;
    } cases[] = {
        {{"--help"}, "exit 0", "Usage: "},
        {{"-h"}, "exit 0", "Usage: "},
        {{}, "exit 1", "Please enter Slave ID\n"},
        {{"0"}, "exit 1", "the broadcast address"},
        {{"256"}, "exit 1", "the broadcast address"},
        {{"1x"}, "exit 1", "is not a number"},
        {{""}, "exit 1", "is not a number"},
        {{"99999999999"}, "exit 1", "is not a number"},
        {{"1", "2"}, "exit 1", "one slave id only"},
        {{"-x", "1"}, "exit 1", "unknown option -x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        Process tool;
        ASSERT_TRUE(tool.Start("Harrowby", c.args));
        const auto status = tool.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Describe(), c.status);
        // Standard output for -h / --help, standard error for a refusal.
        const std::string out = tool.Stdout() + tool.Stderr();
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_NE(out.find("Usage: "), std::string::npos) << out;
        EXPECT_EQ(out.find("Before reading parity"), std::string::npos);  // no file read
    }
    EXPECT_TRUE(line.Received().empty()) << line.Received().size() << " bytes on the line";

    // A right slave id reaches the device.
    Process tool;
    ASSERT_TRUE(tool.Start("Harrowby", {"1"}));
    const auto status = tool.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_EQ(line.Requests(), 1u);
}

// A port that cannot be opened or set up ends the run with status 255 after
// "Bytes read : 0", never 0.
TEST_F(HarrowbyTool, APortThatFailsIsNoSuccess) {
    const struct {
        const char* key;
        const char* value;
        const char* line;
    } cases[] = {
        {"SerialPort", "\"/dev/ttyNONE\"", "\n Port Open Failed"},
        {"baud", "12345", "INITIALIZATION FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto shipped = root.GetConfigValue(kConfig, c.key);
        ASSERT_TRUE(shipped.has_value());
        ASSERT_EQ(root.SetConfigValue(kConfig, c.key, c.value), 1);
        Process tool;
        ASSERT_TRUE(tool.Start("Harrowby", {"1"}));
        const auto status = tool.WaitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Describe(), "exit 255");
        EXPECT_NE(tool.Stdout().find(c.line), std::string::npos) << tool.Stdout();
        EXPECT_NE(tool.Stdout().find("Bytes read : 0\n"), std::string::npos) << tool.Stdout();
        ASSERT_EQ(root.SetConfigValue(kConfig, c.key, *shipped), 1);
    }
}

}  // namespace
