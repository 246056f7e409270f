/*
 * Carries out a single Modbus transaction as a configuration file describes it, with the device
 * named on the command line. RunGlimmet parses the slave id, fills a Settings from the file and
 * picks by mode and protocol one of ReadModbusTCP, ReadModbusRTU or WriteModbusRTU. Each of these
 * checks function code, slave, register range and count before it opens a link, so a refused
 * request sends nothing. WireAddress maps the configured register number to the address sent, and
 * ParseValues turns the configured text into the values to write. Reads land in the shared
 * file-level buffers, whose size CountFits guards.
 */
#include "utilities/glimmet/glimmet_tool.h"

#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/config_reader.h"
#include "common/tool_args.h"
#include "io/modbus_link.h"

namespace gw::glimmet {

namespace {

// Limit passed to ConfigReader::String for the port, protocol and IP texts. DataForMode2 is read
// without it, since 100 comma-separated values need at least 199 characters.
constexpr size_t kTextChars = 49;
constexpr int kBufferValues = 200;  // the read buffers
// Lower than libmodbus's own limits for writing bits and registers, so this is the bound that
// takes effect in WriteModbusRTU.
constexpr int kMaxWriteValues = 100;
// Unit ids: 0 is the broadcast address (every device on the line acts on
// it, none answers); RTU addresses end at 247, Modbus TCP unit ids at 255.
constexpr int kMaxRtuSlave = 247;
constexpr int kMaxTcpSlave = 255;

// The program-wide read buffers.
uint16_t gui16_EMeterInputRegVal[kBufferValues];
uint16_t gui16_EMeterHoldRegVal[kBufferValues];
// One byte per coil or discrete input, as libmodbus unpacks them, so 200 entries hold 200 bits.
uint8_t g_bits[kBufferValues];

// The slave id comes in separately because the one from the command line is used, not the slaveId
// that the file may have set.
gw::io::ModbusLinkSettings RtuLink(const Settings& s, int slave) {
    gw::io::ModbusLinkSettings link;
    link.comm_type = gw::io::kModbusRtu;
    link.serial_port = s.serialPort;
    link.baud_rate = s.baudrate;
    link.parity = s.parity;
    link.data_bits = s.databits;
    link.stop_bits = s.stopbits;
    link.slave_id = slave;
    link.rtu_debug = true;
    return link;
}

// Opens the RTU link (holding the line lock while it lives), with its lines.
gw::io::ModbusContext OpenRtu(const Settings& s, int slave) {
    // Tells which step failed so that the matching line can be printed. The callers don't see it:
    // they test the returned context and give up when it is empty.
    gw::io::LinkFailure failure = gw::io::LinkFailure::kNone;
    gw::io::ModbusContext ctx = gw::io::OpenModbusLink(RtuLink(s, slave), &failure);
    if (failure == gw::io::LinkFailure::kCreate) {
        std::puts("Unable to create the libmodbus context for RTU");
    } else if (failure == gw::io::LinkFailure::kConnect) {
        std::puts("modbus connection failed");
    }
    return ctx;
}

// The count a read may ask for: the library's limits, and the tool's buffers.
bool CountFits(int32_t function_code, int32_t count) {
    // Bits (codes 1 and 2) are bounded by the tool's 200-entry buffer, which is below the
    // library's limit. Registers (3 and 4) are bounded by the library's limit of 125, which is
    // below the buffer size. Raising kBufferValues would therefore widen bit reads but not
    // register reads.
    const int limit = function_code <= 2 ? kBufferValues : MODBUS_MAX_READ_REGISTERS;
    if (count >= 1 && count <= limit) {
        return true;
    }
    std::printf("NumberOfRegisters %d is outside 1-%d for function code %d\n", count, limit,
                function_code);
    return false;
}

// The one device a transaction addresses: never the broadcast address.
bool SlaveOk(int slave, int highest) {
    // The highest id depends on the link: 250 passes ParseSlaveId and is valid over TCP, but on
    // RTU it is refused here, before the port is opened.
    if (slave >= 1 && slave <= highest) {
        return true;
    }
    std::printf("SlaveID %d is outside 1-%d: the tool addresses one device\n", slave, highest);
    return false;
}

void PrintUsage(FILE* out, const char* program, bool /*help*/) {
    std::fprintf(
        out,
        "Usage: %s <slave id>\n"
        "       %s -h | --help\n"
        "One Modbus transaction with the device <slave id> (1-255; 1-247 on an RS485 line),\n"
        "set up by %s\n"
        "(below GATEWAY_ROOT when it is set): Mode 1 reads (FunctionalCode 1-4) over RTU or\n"
        "Modbus TCP, Mode 2 writes (FunctionalCode 5, 6, 15, 16) over RTU.\n",
        program, program, kConfigPath);
}

// WireAddress with a line for the user on failure. An unknown function code ends in the same
// message, though the callers here have already ruled that out.
bool AddressOk(int32_t function_code, int32_t start, int32_t count, int* address) {
    if (WireAddress(function_code, start, count, address)) {
        return true;
    }
    std::printf("StartRegister %d with function code %d is outside the register range\n", start,
                function_code);
    return false;
}

}  // namespace

// Turns a register number in the 1, 10001, 30001, 40001 notation into the zero-based address sent
// on the wire. The function code selects the table: 40010 with code 3 gives 40010 - 40001 = 9, and
// 10001 with code 2 gives 0. Returns false for an unknown code or when part of the range falls
// outside 0-65535, and then leaves *address as it was.
bool WireAddress(int32_t function_code, int32_t start_register, int32_t count, int* address) {
    int64_t base = 0;
    switch (function_code) {
        case 1:
        case 5:
        case 15:
            base = 1;
            break;
        case 2:
            base = 10001;
            break;
        case 3:
        case 6:
        case 16:
            base = 40001;
            break;
        case 4:
            base = 30001;
            break;
        default:
            return false;
    }
    // 64-bit arithmetic, because a very low start_register minus the base, or a high one plus the
    // count, would overflow 32 bits.
    const int64_t first = static_cast<int64_t>(start_register) - base;
    // The last address counts too: code 3 from 40001 with count 10 covers 0 to 9. A count of 0 or
    // less is treated as 1 here; refusing it is left to the callers' own count checks.
    const int64_t last = first + (count > 0 ? count : 1) - 1;
    if (first < 0 || last > 65535) {
        return false;
    }
    *address = static_cast<int>(first);
    return true;
}

// Splits the text at commas and converts each piece whole, in base 16 or 10. "10,20" gives 16 and
// 32 in hexadecimal, 10 and 20 in decimal. Success means at least one value, since an empty text
// is one empty piece and is refused. After a false return *values may hold the pieces before the
// bad one, so the caller must not use it.
bool ParseValues(const std::string& text, bool hexadecimal, std::vector<long>* values) {
    values->clear();
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        const std::string piece =
            text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        char* end = nullptr;
        // strtol reports an overflow through errno alone and never clears it, so an old error
        // would otherwise be taken for one of this piece.
        errno = 0;
        const long value = std::strtol(piece.c_str(), &end, hexadecimal ? 16 : 10);
        // Refuses an empty piece (as in "1,,2" or after a trailing comma), a piece without digits,
        // trailing characters such as "5 " and values too large for long. Leading blanks pass,
        // because strtol skips them.
        if (piece.empty() || end == piece.c_str() || *end != '\0' || errno != 0) {
            return false;
        }
        values->push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        // After a trailing comma this equals the text's length, which substr accepts; it yields
        // the empty piece that the check above refuses.
        from = comma + 1;
    }
}

bool ParseSlaveId(const std::vector<const char*>& operands, int* slave, std::string* error) {
    if (operands.empty()) {
        *error = "no slave id";
        return false;
    }
    int32_t id = 0;
    // 0 is let through this range check so that the broadcast address gets its own message below
    // instead of being called not a number.
    if (!gw::WholeNumber(operands[0], 0, kMaxTcpSlave, &id)) {
        *error = std::string("slave id '") + operands[0] + "' is not a number from 1 to 255";
        return false;
    }
    if (id == 0) {
        *error = "slave id 0 is the broadcast address: every device on the line would act on it";
        return false;
    }
    *slave = id;
    return true;
}

// Fills `s` from the file and echoes what it found. It returns -1 only when the file cannot be
// loaded; a missing key is at most reported, and the transaction functions must cope with it. The
// have... flags carry that knowledge on to WriteModbusRTU, which refuses to write without them.
int ReadCommonFlowMeterConfigs(const std::string& path, Settings& s) {
    gw::ConfigReader cfg;
    if (!cfg.Load(path)) {
        std::printf("Failure to read file ");
        return -1;
    }
    if (cfg.String("SerialPort", &s.serialPort, kTextChars)) {
        std::printf("i8_SerialPort = %s\n", s.serialPort.c_str());
    }
    // Echoed for the user; the transaction goes to the slave id given on the command line.
    if (cfg.Int("SlaveID", &s.slaveId)) {
        std::printf("i32_SlaveID = %d\n", s.slaveId);
    }
    if (cfg.Int("Baudrate", &s.baudrate)) {
        std::printf("i32_Baudrate = %d\n", s.baudrate);
    }
    if (cfg.Int("Parity", &s.parity)) {
        std::printf("i32_Parity = %d\n", s.parity);
    }
    if (cfg.Int("Databits", &s.databits)) {
        std::printf("Databits=%d\n", s.databits);
    }
    cfg.Int("Stopbits", &s.stopbits);
    if (cfg.Int("FunctionalCode", &s.functionalCode)) {
        const int32_t fc = s.functionalCode;
        // An unsupported code is left out of the echo but stays in the settings. The read and
        // write functions refuse it later: 7 ends in "No read for function code 7" or its write
        // counterpart.
        if ((fc >= 1 && fc <= 6) || fc == 15 || fc == 16) {
            std::printf("i32_FunctionalCode = %d\n", fc);
        }
    }
    s.haveStartRegister = cfg.Int("StartRegister", &s.startRegister);
    if (s.haveStartRegister) {
        std::printf("Start register = %d\n", s.startRegister);
    } else {
        std::puts("Error reading start register");
    }
    s.haveNumberOfRegisters = cfg.Int("NumberOfRegisters", &s.numberOfRegisters);
    if (s.haveNumberOfRegisters) {
        std::printf("Number of registers=%d\n", s.numberOfRegisters);
    } else {
        std::printf("Error reading number of registers");
    }
    if (cfg.String("ModbusProtocol", &s.modbusProtocol, kTextChars)) {
        std::printf("protocol is %s\n", s.modbusProtocol.c_str());
    } else {
        std::puts("Error reading protocol");
    }
    if (cfg.String("modbusCommip", &s.modbusCommip, kTextChars)) {
        std::printf("modbus common IP=%s\n", s.modbusCommip.c_str());
    } else {
        std::puts("Error reading Modbus IP");
    }
    if (cfg.Int("modbusCommport", &s.modbusCommport)) {
        std::printf("Modbus common port = %d\n", s.modbusCommport);
    } else {
        std::puts("Error reading modbus port");
    }
    if (cfg.Int("modbusCommtimeout", &s.modbusCommtimeout)) {
        std::printf("Modbus common timeout = %d\n", s.modbusCommtimeout);
    } else {
        std::puts("Error reading modbus timeout");
    }
    if (cfg.Int("Mode", &s.mode)) {
        std::printf("Mode = %d\n", s.mode);
    }
    s.haveDataForMode2 = cfg.String("DataForMode2", &s.dataForMode2);
    // One line at most: missing DataForMode2 is mentioned only if both register settings are
    // there. None of this fails the load, as a read does not need the data.
    if (!s.haveStartRegister || !s.haveNumberOfRegisters) {
        std::puts("StartRegister or NumberOfRegisters not found in the configuration.");
    } else if (!s.haveDataForMode2) {
        std::puts("DataForMode2 not found in the configuration.");
    }
    return 0;
}

// Reads over the serial line and prints each value. Returns 0, or -1 when a check, the link or the
// read fails. All checks run before OpenRtu, so a refused request never takes the line lock.
int ReadModbusRTU(const Settings& s, int slave) {
    std::printf("SerialPort = %s\n", s.serialPort.c_str());
    std::printf("StartRegister = %d\n", s.startRegister);
    std::printf("NumberOfRegisters = %d\n", s.numberOfRegisters);
    std::printf("SlaveID = %d\n", slave);
    std::printf("modbus_commtimeout = %d\n", s.modbusCommtimeout);
    const int32_t fc = s.functionalCode;
    const int32_t count = s.numberOfRegisters;
    int address = 0;
    if (fc < 1 || fc > 4) {
        std::printf("No read for function code %d\n", fc);
        return -1;
    }
    // Evaluated left to right and stopped at the first refusal, so one message is printed, and
    // `address` is set by AddressOk before anything uses it.
    if (!SlaveOk(slave, kMaxRtuSlave) || !AddressOk(fc, s.startRegister, count, &address) ||
        !CountFits(fc, count)) {
        return -1;
    }
    gw::io::ModbusContext ctx = OpenRtu(s, slave);
    if (!ctx) {
        return -1;
    }
    // Seconds. Zero or a negative setting leaves the timeout as the link was opened with; cast to
    // unsigned, a negative one would become an enormous wait.
    if (s.modbusCommtimeout > 0) {
        modbus_set_response_timeout(ctx.get(), static_cast<uint32_t>(s.modbusCommtimeout), 0);
    }
    int rc = -1;
    switch (fc) {
        case 4:
            rc = modbus_read_input_registers(ctx.get(), address, count, gui16_EMeterInputRegVal);
            std::printf("i32_read_ret : %d\n", rc);
            // CountFits has bounded count, so k stays inside the buffer. The number printed is one
            // below the configured notation: with StartRegister 30001 the first line shows 30000.
            for (int k = 0; k < count; ++k) {
                std::printf("startreg : %d\t***gui16_EMeterInputRegVal[%d]= %x \n",
                            s.startRegister - 1 + k, k, gui16_EMeterInputRegVal[k]);
            }
            break;
        case 3:
            rc = modbus_read_registers(ctx.get(), address, count, gui16_EMeterHoldRegVal);
            std::printf("Read Return Function Code 3:%d\n", rc);
            for (int k = 0; k < count; ++k) {
                std::printf("startreg : %d\t***gui16_EMeterHoldRegVal[%d]=%d (0x%X)\n",
                            s.startRegister - 1 + k, k, gui16_EMeterHoldRegVal[k],
                            gui16_EMeterHoldRegVal[k]);
            }
            break;
        // Codes 1 and 2, the only ones left after the check at the top. Coils and discrete inputs
        // differ in the library call but share g_bits and the output format.
        default:
            std::printf("Inside functional code (%d) validation for packing\n", fc);
            rc = fc == 1 ? modbus_read_bits(ctx.get(), address, count, g_bits)
                         : modbus_read_input_bits(ctx.get(), address, count, g_bits);
            std::printf("Read Return Function Code %d:%d\n", fc, rc);
            for (int k = 0; k < count; ++k) {
                std::printf("startreg : %d\t***gui16_EMeterHoldRegVal[%d]=%d (0x%X)\n",
                            s.startRegister - 1 + k, k, g_bits[k], g_bits[k]);
            }
            break;
    }
    // libmodbus returns -1 on failure, also for an exception reply or a timeout.
    if (rc == -1) {
        std::puts("Failed to read function code");
        return -1;
    }
    return 0;
}

// The counterpart of ReadModbusRTU over TCP: the same checks in the same order, but with ids up to
// 255, and the timeout is handed over with the link settings instead of being set after opening.
int ReadModbusTCP(const Settings& s, int slave) {
    std::printf("SlaveID = %d\n", slave);
    const int32_t fc = s.functionalCode;
    const int32_t count = s.numberOfRegisters;
    int address = 0;
    if (fc < 1 || fc > 4) {
        std::printf("No read for function code %d\n", fc);
        return -1;
    }
    if (!SlaveOk(slave, kMaxTcpSlave) || !AddressOk(fc, s.startRegister, count, &address) ||
        !CountFits(fc, count)) {
        return -1;
    }
    gw::io::ModbusLinkSettings link;
    link.comm_type = gw::io::kModbusTcp;
    link.ip = s.modbusCommip;
    link.port = s.modbusCommport;
    link.slave_id = slave;
    link.tcp_timeout_s = s.modbusCommtimeout;
    gw::io::LinkFailure failure = gw::io::LinkFailure::kNone;
    gw::io::ModbusContext ctx = gw::io::OpenModbusLink(link, &failure);
    // Handled apart from kConnect because the lines about the created connection are printed
    // between the two: a context that was created but could not connect still shows them.
    if (failure == gw::io::LinkFailure::kCreate) {
        std::fprintf(stderr, "Unable to create the libmodbus context for TCP: %s\n",
                     modbus_strerror(errno));
        std::puts("Unable to create modbus connection");
        return -1;
    }
    std::puts("Created modbus TCP connection");
    std::printf("Slave ID has setted \n");
    if (failure == gw::io::LinkFailure::kConnect) {
        // Copied before the next output call, which may change errno and so spoil the reason
        // printed after it.
        const int err = errno;
        std::puts("modbus connection failed");
        std::printf("Failed to connect: %s\n", modbus_strerror(err));
        return -1;
    }
    std::puts("Successfully connected to TCP device");
    std::printf("ReturnVal value after connect = %d\n", 0);
    int rc = -1;
    switch (fc) {
        case 4:
            rc = modbus_read_input_registers(ctx.get(), address, count, gui16_EMeterInputRegVal);
            std::printf("Read Return Function Code 4:%d\n", rc);
            // Runs to rc, so a failed read with rc -1 prints no registers, and the error line
            // below speaks for itself.
            for (int k = 0; k < rc; ++k) {
                std::printf(" Register %d\t =  %x  \n", s.startRegister - 1 + k,
                            gui16_EMeterInputRegVal[k]);
            }
            break;
        case 3:
            rc = modbus_read_registers(ctx.get(), address, count, gui16_EMeterHoldRegVal);
            for (int k = 0; k < rc; ++k) {
                std::printf("Register %d\t =  %x  \n", s.startRegister - 1 + k,
                            gui16_EMeterHoldRegVal[k]);
            }
            break;
        default:
            rc = fc == 1 ? modbus_read_bits(ctx.get(), address, count, g_bits)
                         : modbus_read_input_bits(ctx.get(), address, count, g_bits);
            std::printf("Read Return Function Code %d:%d\n", fc, rc);
            for (int k = 0; k < (fc == 1 ? rc : count); ++k) {
                std::printf("startreg : %d\t***gui16_EMeterHoldRegVal[%d]=%d (0x%X)\n",
                            s.startRegister - 1 + k, k, g_bits[k], g_bits[k]);
            }
            break;
    }
    if (rc == -1) {
        std::printf("Failed to read energy meter registers: %s\n", modbus_strerror(errno));
        return -1;
    }
    return 0;
}

// Writes over the serial line, with function code 5 (one coil), 6 (one register), 15 (several
// coils) or 16 (several registers). Returns 0 once the library reports success, otherwise -1 after
// a message.
int WriteModbusRTU(const Settings& s, int slave) {
    std::printf("SerialPort = %s\n", s.serialPort.c_str());
    std::printf("StartRegister = %d\n", s.startRegister);
    std::printf("NumberOfRegisters = %d\n", s.numberOfRegisters);
    std::printf("SlaveID = %d\n", slave);
    const int32_t fc = s.functionalCode;
    const int32_t count = s.numberOfRegisters;
    if (fc != 5 && fc != 6 && fc != 15 && fc != 16) {
        std::printf("No write for function code %d\n", fc);
        return -1;
    }
    // Every check before the line is touched: a write that cannot be made as
    // configured is not made at all.
    if (!s.haveStartRegister || !s.haveNumberOfRegisters) {
        std::puts("StartRegister or NumberOfRegisters not found in the configuration.");
        return -1;
    }
    // Codes 5 and 6 carry a single value in the protocol, so a configured count other than 1
    // contradicts the code and is refused, not cut down.
    if ((fc == 5 || fc == 6) && count != 1) {
        std::puts("NumberOfRegisters is not proper.");
        return -1;
    }
    if (!s.haveDataForMode2) {
        std::puts("DataForMode2 not found in the configuration.");
        return -1;
    }
    std::vector<long> values;
    // Data is hexadecimal except for code 5, which takes decimal: "10" writes 16 with code 6,
    // while with code 5 it is 10 and simply means on.
    if (!ParseValues(s.dataForMode2, fc != 5, &values)) {
        std::puts("Error Reading Input.");
        return -1;
    }
    if (fc == 5 && values.size() > 1) {
        std::puts("Error Reading Input.");
        return -1;
    }
    // The count must fit both the protocol limit for the code and the tool's own 100. The message
    // shows the smaller of the two.
    const int limit = fc == 15 ? MODBUS_MAX_WRITE_BITS : MODBUS_MAX_WRITE_REGISTERS;
    if (count < 1 || count > limit || count > kMaxWriteValues) {
        std::printf("NumberOfRegisters %d is outside 1-%d for function code %d\n", count,
                    limit < kMaxWriteValues ? limit : kMaxWriteValues, fc);
        return -1;
    }
    // The library reads `count` entries from the array it is given, so fewer values would send it
    // past the end, and surplus ones would be dropped silently. Three values with
    // NumberOfRegisters 2 are refused.
    if (static_cast<int32_t>(values.size()) != count) {
        std::printf("DataForMode2 holds %zu values for NumberOfRegisters %d\n", values.size(),
                    count);
        return -1;
    }
    int address = 0;
    // The last checks before the line is opened; `address` is valid only once AddressOk has
    // returned true.
    if (!SlaveOk(slave, kMaxRtuSlave) || !AddressOk(fc, s.startRegister, count, &address)) {
        return -1;
    }
    gw::io::ModbusContext ctx = OpenRtu(s, slave);
    if (!ctx) {
        return -1;
    }
    bool failed = false;
    switch (fc) {
        case 15: {
            std::vector<uint8_t> bits;
            // modbus_write_bits wants one byte per coil, not packed bits; the low byte of each
            // value is kept.
            for (long v : values) {
                bits.push_back(static_cast<uint8_t>(v & 0xFF));
            }
            if (modbus_write_bits(ctx.get(), address, count, bits.data()) == -1) {
                std::fprintf(stderr, "Write registers failed: %d - %s\n", errno,
                             modbus_strerror(errno));
                failed = true;
            } else {
                for (int k = 0; k < count; ++k) {
                    std::printf("Register %d value: %d\n", s.startRegister - 1 + k, bits[k]);
                }
            }
            break;
        }
        case 5:
            // Any nonzero value switches the coil on. values[0] exists because ParseValues
            // succeeds with at least one value.
            if (modbus_write_bit(ctx.get(), address, values[0] != 0 ? 1 : 0) == -1) {
                failed = true;
            } else {
                std::printf("Bit at address %d value: %ld\n", address, values[0]);
            }
            break;
        case 6: {
            // Keeps the low 16 bits, the width of a register: -1 becomes 0xFFFF.
            const uint16_t value = static_cast<uint16_t>(values[0] & 0xFFFF);
            if (modbus_write_register(ctx.get(), address, value) == -1) {
                std::fprintf(stderr, "Write register failed for address %d: %d - %s\n", address,
                             errno, modbus_strerror(errno));
                failed = true;
            } else {
                // Same numbering as the other cases: StartRegister 40001 gives address 0 and
                // prints 40000, which is StartRegister - 1.
                std::printf("Register %d value: %x\n", address + 40000, value);
            }
            break;
        }
        // Code 16, the only one left. The values are narrowed to 16 bits as for code 6 and go out
        // in one request, first value to the lowest address.
        default: {
            std::vector<uint16_t> regs;
            for (long v : values) {
                regs.push_back(static_cast<uint16_t>(v & 0xFFFF));
            }
            const int rc = modbus_write_registers(ctx.get(), address, count, regs.data());
            std::printf("i32_write_ret : %d\n", rc);
            if (rc == -1) {
                std::fprintf(stderr, "Write registers failed: %d - %s\n", errno,
                             modbus_strerror(errno));
                failed = true;
            } else {
                for (size_t k = 0; k < regs.size(); ++k) {
                    std::printf("Register %d value: %x\n",
                                s.startRegister - 1 + static_cast<int>(k), regs[k]);
                }
            }
            break;
        }
    }
    // The cases set a flag instead of returning, so every failed write ends with this same closing
    // line.
    if (failed) {
        std::puts("Failed to write function code");
        return -1;
    }
    return 0;
}

// Exit status 0 after success or help, 1 when the configuration file cannot be loaded, 255 when
// the settings or the transaction fail; a refused command line returns what RefuseCommandLine
// gives.
int RunGlimmet(int argc, char** argv) {
    const gw::ToolUsage usage{gw::ToolProgram(argc, argv, "Glimmet"), PrintUsage};
    // The whole command line first: a wrong one must never reach the line.
    const gw::ToolCommandLine line = gw::SplitToolCommandLine(argc, argv);
    if (const std::optional<int> status = gw::AnswerToolOptions(line, usage)) {
        return *status;
    }
    int slave = 0;
    std::string error;
    if (!ParseSlaveId(line.operands, &slave, &error)) {
        return gw::RefuseCommandLine(usage, error);
    }
    gw::ConfigReader cfg;  // the whole file must parse before any setting is taken
    if (!cfg.Load(kConfigPath)) {
        std::puts("Failed to read file");
        return 1;
    }
    Settings settings;
    if (ReadCommonFlowMeterConfigs(kConfigPath, settings) == -1) {
        std::puts("Failure in reading ReadCommonFlowMeterConfigs");
        return 255;
    }
    bool ok = true;
    if (settings.mode == 1) {
        // A case-sensitive search anywhere in the text: "ModbusTCP" selects TCP, while "tcp" or an
        // empty protocol selects the serial line.
        if (settings.modbusProtocol.find("TCP") != std::string::npos) {
            ok = ReadModbusTCP(settings, slave) == 0;
            std::puts(ok ? "TCP Modbus read successful!" : "TCP Modbus read failed!");
        } else {
            ok = ReadModbusRTU(settings, slave) == 0;
            std::puts(ok ? "RS485 Modbus read successful!" : "RS485 Modbus read failed!");
        }
    } else if (settings.mode == 2) {
        ok = WriteModbusRTU(settings, slave) == 0;
        std::puts(ok ? "RS485 Modbus Write successful!" : "RS485 Modbus write failed!");
    }
    // `ok` starts out true, so a mode other than 1 or 2 starts no transaction and ends with 0.
    return ok ? 0 : 255;
}

}  // namespace gw::glimmet
