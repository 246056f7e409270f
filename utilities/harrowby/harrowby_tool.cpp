/*
 * Asks one device on a serial port for registers over Modbus RTU and prints the bytes that come
 * back. RunHarrowby settles the command line, fills an RS232Config from the file, adds the slave
 * id and hands a copy to QueryRS232Device. That function builds the request once and resends it,
 * reopening the port after a run of incomplete answers, until one has the expected length. Its
 * return value serves both as the number of bytes to print and as the source of the exit status,
 * with 0 meaning failure.
 */
#include "utilities/harrowby/harrowby_tool.h"

#include <cstdio>
#include <optional>

#include "common/config_reader.h"
#include "common/time_utils.h"
#include "common/tool_args.h"
#include "io/modbus_rtu_frame.h"
#include "io/serial_line.h"

namespace gw::harrowby {

namespace {

// Registers one read request can carry (the protocol's limit).
constexpr uint16_t kMaxRegisters = 125;
// Requests sent on one opening of the port before it is closed and opened again. Besides a whole
// answer, a failure of that reopening is the only way out of the query loop.
constexpr int kAttemptsPerOpening = 20;

// In SerialSettings' order: baud rate, flow control, parity, data bits, stop
// bits, read time-out.
io::SerialSettings SettingsOf(const RS232Config& c) {
    // The values are matched by position, and four of them are uint8_t, so the compiler is
    // unlikely to catch two that are swapped.
    return io::SerialSettings{c.baud, c.flow_control, c.parity, c.data_bits, c.stop_bits, c.delay};
}

void PrintUsage(FILE* out, const char* program, bool /*help*/) {
    std::fprintf(
        out,
        "Usage: %s <slave id>\n"
        "       %s -h | --help\n"
        "Sends one Modbus RTU read request to <slave id> on the RS232 port and repeats it\n"
        "until a whole answer comes, then prints its bytes; the port and the request are\n"
        "set up by %s\n(below GATEWAY_ROOT when it is set).\n",
        program, program, kConfigFile);
}

void Pause(int32_t ms) {
    // A negative interval becomes no wait. Cast directly, -1 would turn into 4294967295 ms, a
    // sleep of about 49 days.
    SleepInMilliSecond(ms > 0 ? static_cast<uint32_t>(ms) : 0u, true);
}

}  // namespace

int ReadRS232UtilityConfig(RS232Config& c, const std::string& path) {
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    int32_t v = 0;
    // The reads below share v, so a field is assigned only when its own key was read. Otherwise a
    // missing key would take over the value of the one before it.
    if (file.Int("function_id", &v))
        c.function_id = static_cast<uint8_t>(v);
    if (file.Int("start_reg", &v))
        c.start_register = static_cast<uint16_t>(v);
    if (file.Int("No_of_reg", &v))
        c.number_of_registers = static_cast<uint16_t>(v);
    if (file.Int("data_bits", &v))
        c.data_bits = static_cast<uint8_t>(v);
    if (file.Int("flow_control", &v)) {
        c.flow_control = static_cast<uint8_t>(v);
        std::printf("RS232Config.flow_control = %d\n", c.flow_control);
    }
    std::puts("Before reading parity");
    if (file.Int("parity", &v))
        c.parity = static_cast<uint8_t>(v);
    if (file.Int("stop_bits", &v))
        c.stop_bits = static_cast<uint8_t>(v);
    if (file.Int("delay", &v))
        c.delay = static_cast<uint16_t>(v);
    file.Int("baud", &c.baud);
    file.Int("sleep_in_milliseconds", &c.query_interval);
    file.String("SerialPort", &c.serial_port);
    return 0;
}

int QueryRS232Device(RS232Config c, std::vector<uint8_t>& answer) {
    std::printf(
        " SlaveID=%d\n FunctionID=%d\n StartRegister=%d\n No.ofRegisters=%d\n Port=%s\n "
        "Baudrate=%d\n Parity=%d\n Databits=%d\n Stopbits=%d\n Flowcontrol=%d\n Delay=%d\n Query "
        "Interval=%d\n",
        c.slave_id, c.function_id, c.start_register, c.number_of_registers, c.serial_port.c_str(),
        c.baud, c.parity, c.data_bits, c.stop_bits, c.flow_control, c.delay, c.query_interval);
    // Checked before the port is opened: 125 registers go ahead, 126 end the query with nothing
    // sent.
    if (c.number_of_registers > kMaxRegisters) {
        std::printf("No_of_reg = %d is above %d\n", c.number_of_registers, kMaxRegisters);
        return 0;
    }
    uint8_t request[io::kReadRequestLength];
    io::BuildModbusReadRequest(c.slave_id, c.function_id, c.start_register, c.number_of_registers,
                               request);
    const size_t expected = io::ReadAnswerLength(c.number_of_registers);
    // Read fills this buffer in place, so it must keep room for expected bytes. It keeps that size
    // when the query fails later, so callers must go by the returned length and not by
    // answer.size().
    answer.assign(expected, 0);

    io::SerialLine line(false);
    if (line.Open(c.serial_port) != 0) {
        std::printf("\n Port Open Failed");
        return 0;
    }
    if (line.Init(SettingsOf(c)) != 0) {
        std::printf("\n\n PORT %s INITIALIZATION FAILED\n", c.serial_port.c_str());
        line.Close();
        return 0;
    }
    int a = 0;
    int t = 0;
    // No limit: the tool asks until a whole answer comes or the port fails.
    for (;;) {
        ++a;
        std::printf("\ncount_1 = %d\n", a);
        std::fill(answer.begin(), answer.end(), 0);
        // A failed write is only reported. The round still waits, reads and counts towards the
        // attempts on this opening.
        if (line.Write(request, sizeof request) < 1)
            std::printf(" WRITE FAILED");
        std::fill(answer.begin(), answer.end(), 0);
        ++t;
        std::printf("count_2 = %d\n", t);
        // Gives the device time to answer before the read. With an interval of 500, an
        // unsuccessful round waits here and again at its end, 1000 ms besides the read itself.
        Pause(c.query_interval);
        const int got = line.Read(answer.data(), expected);
        // A shorter answer is dropped, not completed by the next read, since each round clears the
        // buffer and asks again.
        if (got == static_cast<int>(expected)) {
            line.Close();
            return got;
        }
        if (got > 0)
            std::printf(" Read Failed");
        if (a >= kAttemptsPerOpening) {
            // Only this counter restarts; t runs on. Request 21 therefore prints count_1 = 1 and
            // count_2 = 21.
            a = 0;
            line.Close();
            SleepInMilliSecond(250, true);
            if (line.Open(c.serial_port) != 0) {
                std::printf("\n Port Open Failed");
                return 0;
            }
            if (line.Init(SettingsOf(c)) != 0) {
                line.Close();
                return 0;
            }
        }
        Pause(c.query_interval);
    }
}

bool ParseSlaveId(const std::vector<const char*>& operands, uint8_t* slave_id, std::string* error) {
    if (operands.empty()) {
        *error = "Please enter Slave ID";
        return false;
    }
    if (operands.size() > 1) {
        *error = "one slave id only";
        return false;
    }
    const char* slave = operands[0];
    int32_t value = 0;
    if (!gw::WholeNumber(slave, &value)) {
        *error = std::string("slave id '") + slave + "' is not a number";
        return false;
    }
    *slave_id = static_cast<uint8_t>(value);
    // Tested after the narrowing to 8 bits, so 256 is refused just like 0, while 257 passes as
    // slave 1.
    if (*slave_id == 0) {
        *error = std::string("slave id ") + slave +
                 " addresses slave 0, the broadcast address: no device answers it";
        return false;
    }
    return true;
}

void PrintHexValues(const uint8_t* bytes, size_t n) {
    std::printf("hex values:");
    io::PrintHexBytes(bytes, n);
}

int RunHarrowby(int argc, char** argv) {
    const ToolUsage usage{ToolProgram(argc, argv, "Harrowby"), PrintUsage};
    // The whole command line first: a wrong one never reaches the port.
    const ToolCommandLine line = SplitToolCommandLine(argc, argv);
    if (const std::optional<int> status = AnswerToolOptions(line, usage)) {
        return *status;
    }
    uint8_t slave_id = 0;
    std::string error;
    if (!ParseSlaveId(line.operands, &slave_id, &error)) {
        return RefuseCommandLineWithLines(usage, error + "\n");
    }
    RS232Config config;
    // A file that cannot be read leaves every setting at 0: the run shows it.
    ReadRS232UtilityConfig(config, kConfigFile);
    // The file reader does not set slave_id, so without this line the request would carry address
    // 0.
    config.slave_id = slave_id;
    std::vector<uint8_t> answer;
    const int n = QueryRS232Device(config, answer);
    std::printf("Bytes read : %d\n", n);
    // After a failure n is 0 and no bytes are printed, even though the vector may still hold zeros
    // or part of an answer.
    PrintHexValues(answer.data(), n > 0 ? static_cast<size_t>(n) : 0u);
    return n > 0 ? 0 : 255;
}

}  // namespace gw::harrowby
