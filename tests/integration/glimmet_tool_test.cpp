// Glimmet against simulated devices: reads over RTU (a pty) and TCP, writes
// with each function code, the Modicon address table on the wire, the forms
// it refuses without touching the line, and the status of a failed
// transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gwtest.h"
#include "tests/support/modbus_sim.h"
#include "tests/support/rtu_responder.h"

namespace {

using namespace gwtest;

constexpr const char* kConfig = "/root/RS485UtilityComponent/etc/Config/RS485utilityConfig.cfg";
constexpr int kTcpPort = 15502;

class GlimmetTool : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root.Dir().empty());
        ASSERT_TRUE(RequireProgram("Glimmet"));
        std::string error;
        ASSERT_TRUE(EnterPrivateNetworkNamespace(&error)) << error;
        ASSERT_TRUE(pty.Start(root.Path("/dev/ttyHSL0"), root.Path("/dev/simHSL0")));
        rtu.Slave(5);
        ASSERT_TRUE(rtu.Start(pty.B()));
        ASSERT_TRUE(tcp.Start(kTcpPort));
        Set("modbusCommport", std::to_string(kTcpPort));
    }

    void Set(const std::string& key, const std::string& value) {
        ASSERT_EQ(root.SetConfigValue(kConfig, key, value), 1) << key;
    }

    // Runs the tool with `args`; its output (standard output, then standard
    // error, where a refusal goes), after checking that it ended with
    // `status`.
    std::string Run(const std::vector<std::string>& args, const char* status = "exit 0") {
        Process tool;
        EXPECT_TRUE(tool.Start("Glimmet", args));
        const auto ended = tool.WaitForExit();
        EXPECT_TRUE(ended.has_value());
        if (ended) {
            EXPECT_EQ(ended->Describe(), status);
        }
        return tool.Stdout() + tool.Stderr();
    }

    static void ExpectLine(const std::string& out, const std::string& line) {
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << "no '" << line << "' in:\n" << out;
    }

    TempRoot root;
    PtyPair pty;
    ModbusRtuSim rtu;
    ModbusTcpSim tcp;
};

TEST_F(GlimmetTool, ReadsGoToTheWireAddressOfTheirModiconNumber) {
    ModbusDevice& dev = rtu.Slave(5);
    dev.SetHolding(0, {0x0102, 0x0304});
    dev.SetInput(0, {0x00AB});
    dev.SetCoil(0, true);
    dev.SetDiscrete(0, true);
    tcp.Device().SetHolding(9, {0x7777});
    const struct {
        const char* protocol;
        int function;
        int start;
        int count;
        std::vector<std::string> lines;
        int wire_address;
    } cases[] = {
        {"RTU",
         3,
         40001,
         2,
         {"startreg : 40000\t***gui16_EMeterHoldRegVal[0]=258 (0x102)",
          "startreg : 40001\t***gui16_EMeterHoldRegVal[1]=772 (0x304)",
          "RS485 Modbus read successful!"},
         0},
        {"RTU",
         4,
         30001,
         1,
         {"startreg : 30000\t***gui16_EMeterInputRegVal[0]= ab ", "RS485 Modbus read successful!"},
         0},
        {"RTU",
         2,
         10001,
         1,
         {"startreg : 10000\t***gui16_EMeterHoldRegVal[0]=1 (0x1)",
          "RS485 Modbus read successful!"},
         0},
        {"RTU",
         1,
         1,
         1,
         {"startreg : 0\t***gui16_EMeterHoldRegVal[0]=1 (0x1)", "RS485 Modbus read successful!"},
         0},
        {"ModbusTCP",
         3,
         40010,
         1,
         {"Register 40009\t =  7777  ", "TCP Modbus read successful!"},
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " fc " + std::to_string(c.function));
        Set("ModbusProtocol", std::string("\"") + c.protocol + "\"");
        Set("FunctionalCode", std::to_string(c.function));
        Set("StartRegister", std::to_string(c.start));
        Set("NumberOfRegisters", std::to_string(c.count));
        ModbusDevice& target = c.protocol[0] == 'R' ? dev : tcp.Device();
        target.ClearRequests();
        const std::string out = Run({"5"});
        for (const std::string& line : c.lines)
            ExpectLine(out, line);
        ASSERT_EQ(target.RequestCount(), 1u);
        EXPECT_EQ(target.Requests()[0].function, c.function);
        EXPECT_EQ(target.Requests()[0].address, c.wire_address);
        EXPECT_EQ(target.Requests()[0].slave, 5);
    }
}

TEST_F(GlimmetTool, WritesWithEachFunctionCode) {
    ModbusDevice& dev = rtu.Slave(5);
    Set("Mode", "2");
    const struct {
        int function;
        int start;
        int count;
        const char* data;
        const char* line;
    } cases[] = {
        {5, 4, 1, "1", "Bit at address 3 value: 1"},
        {6, 40011, 1, "BEEF", "Register 40010 value: beef"},
        {15, 21, 3, "1,0,1", "Register 22 value: 1"},
        {16, 40031, 2, "12,AB", "Register 40031 value: ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        Set("FunctionalCode", std::to_string(c.function));
        Set("StartRegister", std::to_string(c.start));
        Set("NumberOfRegisters", std::to_string(c.count));
        Set("DataForMode2", std::string("\"") + c.data + "\"");
        const std::string out = Run({"5"});
        ExpectLine(out, c.line);
        ExpectLine(out, "RS485 Modbus Write successful!");
    }
    EXPECT_TRUE(dev.Coil(3));
    EXPECT_EQ(dev.Holding(10), 0xBEEF);
    EXPECT_TRUE(dev.Coil(20));
    EXPECT_FALSE(dev.Coil(21));
    EXPECT_TRUE(dev.Coil(22));
    EXPECT_EQ(dev.Holding(30), 0x12);
    EXPECT_EQ(dev.Holding(31), 0xAB);
}

TEST_F(GlimmetTool, RefusedFormsNeverTouchTheLine) {
    ModbusDevice& dev = rtu.Slave(5);
    const struct {
        const char* name;
        int mode;
        int function;
        int start;
        int count;
        const char* data;
        const char* line;
        const char* verdict;
    } cases[] = {
        {"register 1 with function code 6", 2, 6, 1, 1, "5",
         "StartRegister 1 with function code 6 is outside the register range",
         "RS485 Modbus write failed!"},
        {"fewer values than registers", 2, 16, 40001, 3, "1,2",
         "DataForMode2 holds 2 values for NumberOfRegisters 3", "RS485 Modbus write failed!"},
        {"more values than registers", 2, 15, 1, 1, "1,1",
         "DataForMode2 holds 2 values for "
         "NumberOfRegisters 1",
         "RS485 Modbus write failed!"},
        {"count 2 with function code 6", 2, 6, 40001, 2, "1,2", "NumberOfRegisters is not proper.",
         "RS485 Modbus write failed!"},
        {"two values with function code 5", 2, 5, 1, 1, "1,0", "Error Reading Input.",
         "RS485 Modbus write failed!"},
        {"read past the last address", 1, 3, 105536, 2, "0",
         "StartRegister 105536 with function code 3 is outside the register range",
         "RS485 Modbus read failed!"},
    };
    Set("ModbusProtocol", "\"RTU\"");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Set("Mode", std::to_string(c.mode));
        Set("FunctionalCode", std::to_string(c.function));
        Set("StartRegister", std::to_string(c.start));
        Set("NumberOfRegisters", std::to_string(c.count));
        Set("DataForMode2", std::string("\"") + c.data + "\"");
        const std::string out = Run({"5"}, "exit 255");
        ExpectLine(out, c.line);
        ExpectLine(out, c.verdict);
    }
    EXPECT_EQ(dev.RequestCount(), 0u);
    EXPECT_EQ(rtu.BadFrames(), 0);
}

// A transaction that fails ends with its verdict and a non-zero status: a
// silent device on the line, a slave id no RTU device can have, a TCP server
// that is not there.
TEST_F(GlimmetTool, AFailedTransactionIsNoSuccess) {
    ModbusDevice& dev = rtu.Slave(5);
    dev.SetSilent(true);
    Set("modbusCommtimeout", "1");
    Set("ModbusProtocol", "\"RTU\"");
    std::string out = Run({"5"}, "exit 255");
    ExpectLine(out, "Failed to read function code");
    ExpectLine(out, "RS485 Modbus read failed!");
    EXPECT_EQ(dev.RequestCount(), 1u);  // it was asked, and never answered

    out = Run({"248"}, "exit 255");  // a Modbus TCP unit id, no RS485 address
    ExpectLine(out, "SlaveID 248 is outside 1-247: the tool addresses one device");
    EXPECT_EQ(dev.RequestCount(), 1u);

    Set("Mode", "2");
    Set("FunctionalCode", "6");
    Set("NumberOfRegisters", "1");
    Set("DataForMode2", "\"7\"");
    out = Run({"5"}, "exit 255");
    ExpectLine(out, "RS485 Modbus write failed!");
    EXPECT_EQ(dev.RequestCount(), 2u);

    Set("Mode", "1");
    Set("FunctionalCode", "3");
    Set("ModbusProtocol", "\"ModbusTCP\"");
    tcp.Stop();
    out = Run({"5"}, "exit 255");
    ExpectLine(out, "modbus connection failed");
    ExpectLine(out, "TCP Modbus read failed!");
}

// The command line is checked whole before the file, the line or a server is
// touched: the usage, status 0 for -h / --help, 1 for any other form, and
// not a byte on the line nor a connection, with a write set up in the file
// (slave 0, as "--help" once read, would have written to every device) and
// with a TCP read.
TEST_F(GlimmetTool, ArgumentsAreCheckedBeforeTheLineIsTouched) {
    rtu.Stop();
    RtuResponder line;  // keeps every byte that reaches the far end
    ASSERT_TRUE(
        line.Start(pty.B(), [](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; }));
    const struct {
        std::vector<std::string> args;
        const char* status;
    } cases[] = {
        {{"--help"}, "exit 0"},
        {{"-h"}, "exit 0"},
        {{"5", "--help"}, "exit 0"},
        {{}, "exit 1"},
        {{"0"}, "exit 1"},
        {{"00"}, "exit 1"},
        {{"5x"}, "exit 1"},
        {{" 5"}, "exit 1"},
        {{""}, "exit 1"},
        {{"0x5"}, "exit 1"},
        {{"256"}, "exit 1"},
        {{"4294967301"}, "exit 1"},  // 2^32 + 5
        {{"-1"}, "exit 1"},
        {{"-x"}, "exit 1"},
        {{"--verbose", "5"}, "exit 1"},
        {{"5", "--help", "-q"}, "exit 1"},
    };
    const struct {
        const char* name;
        const char* protocol;
        int mode;
        int function;
    } setups[] = {{"RTU write", "RTU", 2, 6}, {"TCP read", "ModbusTCP", 1, 3}};
    Set("StartRegister", "40001");
    Set("NumberOfRegisters", "1");
    Set("DataForMode2", "\"7\"");
    for (const auto& setup : setups) {
        Set("ModbusProtocol", std::string("\"") + setup.protocol + "\"");
        Set("Mode", std::to_string(setup.mode));
        Set("FunctionalCode", std::to_string(setup.function));
        for (const auto& c : cases) {
            std::string name = setup.name;
            for (const std::string& a : c.args)
                name += " '" + a + "'";
            SCOPED_TRACE(name);
            const std::string out = Run(c.args, c.status);
            EXPECT_NE(out.find("Usage: "), std::string::npos) << out;
            EXPECT_EQ(out.find("i8_SerialPort"), std::string::npos) << out;  // file not read
        }
    }
    EXPECT_TRUE(line.Received().empty()) << line.Received().size() << " bytes on the line";
    EXPECT_EQ(tcp.Connections(), 0);

    // The same setups with a right slave id do reach the line and the server.
    Set("Mode", "1");
    Run({"5"}, "exit 0");
    EXPECT_EQ(tcp.Connections(), 1);
    Set("ModbusProtocol", "\"RTU\"");
    Set("Mode", "2");
    Set("FunctionalCode", "6");
    const std::string out = Run({"5"}, "exit 255");  // nobody answers on this line
    EXPECT_FALSE(line.Received().empty()) << out;
}

}  // namespace
