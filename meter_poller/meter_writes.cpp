/*
 * Carries out a text request to write registers or coils of a meter. ParseWriteRequest checks the
 * text against the configured meters and fills a WriteRequest, returning an empty string if it may
 * be written and the reason if not. WriteMeter then sends it over the serial bus while holding the
 * bus mutex. It indexes the tables and the value list without range checks, so it must be given
 * only a request for which parsing returned an empty string.
 */
#include "meter_poller/meter_writes.h"

#include <cerrno>
#include <cstdio>

#include "meter_poller/meter_link.h"
#include "meter_poller/pellmar_log.h"
#include "records/meter_request.h"

namespace gw::meter {

namespace {

// A format with a single %d ignores b. The reason is cut to 159 characters.
std::string Refuse(const char* format, int32_t a, int32_t b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

std::string ParseWriteRequest(const SendParams& params, const std::string& payload,
                              WriteRequest& r) {
    // Values are appended further down, so without this reset a reused request would write the
    // values of the previous one first.
    r = WriteRequest();
    // Only this kept copy is cut to 99 characters; the fields are read from the whole payload.
    r.command = payload.substr(0, 99);
    const records::MeterWriteReading read = records::ReadMeterWriteFields(payload);
    if (read.fault == records::MeterWriteFault::kNotWriteForm)
        return read.why;
    // A fault among the values is reported only after the checks of what the
    // numbers name, which come first.
    const records::MeterWriteRequest& text = read.request;
    r.req_id = text.reply_id;
    r.line = text.line;
    r.slave = text.slave;
    r.function_code = text.function_code;
    r.start_register = text.start_register;
    r.count = text.count;
    std::printf("Parsed Request ID : %d\n", r.req_id);
    std::printf("Parsed InterfaceID: %d\n", r.line);
    std::printf("Parsed i32_SlaveAddress: %d\n", r.slave);
    std::printf("Parsed i32_WriteFunctionalCode: %d\n", r.function_code);
    std::printf("Parsed i32_StartRegister: %d\n", r.start_register);
    std::printf("Parsed i32_NumberOfRegisters: %d\n", r.count);

    // Must come before the line is used as an index into RS485PortConfig below.
    if (r.line != 1 && r.line != 2)
        return Refuse("line %d is neither 1 nor 2", r.line);
    if (r.slave < 1 || r.slave > 247)
        return Refuse("slave address %d is outside 1..247", r.slave);
    const RS485PortConfig& port = params.RS485PortConfig[r.line - 1];
    // Maps the slave address to a meter position counted from 1, which leaves 0 to mean no match.
    // If the meters at index 0 and 3 both have address 7, r.meter ends as 4.
    for (int32_t i = 0; i < port.i32_NumberOfMeters; ++i) {
        if (port.Meters[i].SlaveID == r.slave)
            r.meter = i + 1;  // the last match, as configured
    }
    if (r.meter == 0)
        return Refuse("no meter of line %d has slave address %d", r.line, r.slave);
    std::printf("Parsed i32_MeterID: %d\n", r.meter);
    const int32_t fc = r.function_code;
    if (fc != 5 && fc != 6 && fc != 15 && fc != 16)
        return Refuse("function code %d is not 5, 6, 15 or 16", fc);
    // The same constant sizes the coil array in WriteMeter, so this limit also keeps that array
    // from being overrun.
    if (r.count < 1 || r.count > kMaxWriteValues)
        return Refuse("count %d is outside 1..%d", r.count, kMaxWriteValues);
    if (fc == 16 && r.count > kMaxWriteRegisters) {
        return Refuse("count %d is above %d registers for function code 16", r.count,
                      kMaxWriteRegisters);
    }

    std::printf("sSendParams.MqttAppDataReqFields.i32_NumberOfRegisters:%d\n", r.count);
    // Fewer values than the count: the values given are written. A value
    // that is not one within the count refuses the request here, as does a
    // request with no value; any other fault of the text comes after the
    // checks of what the values would write.
    using records::MeterWriteFault;
    // With count 4 and two values given, two are taken and the loop stops with a message. With
    // count 2 and a bad third value, the loop ends normally and the request is refused only at the
    // final return, after the address check.
    for (int32_t i = 0; i < r.count; ++i) {
        if (static_cast<size_t>(i) == text.values.size()) {
            if (read.fault == MeterWriteFault::kNotHexValue)
                return read.why;
            std::puts("Not enough tokens in the input string.");
            break;
        }
        const uint16_t value = records::MeterWriteValue(text.values[i]).value();
        std::printf("i:%d\n", i);
        std::printf("DataForMode2[%d]=%X\n", i, value);
        r.values.push_back(value);
    }
    if (read.fault == MeterWriteFault::kNoValue)
        return read.why;
    // WriteMeter reads r.count values for function code 15, so a shorter list would be read past
    // its end. Function code 16 sends as many registers as there are values and needs no such
    // check.
    if (fc == 15 && r.count > static_cast<int32_t>(r.values.size())) {
        return Refuse("function code 15 names %d coils but gives %d values", r.count,
                      static_cast<int32_t>(r.values.size()));
    }
    // Registers take the reference numbering (40001 = address 0); coils take the
    // address itself.
    const int64_t first =
        (fc == 6 || fc == 16) ? int64_t{r.start_register} - 40001 : int64_t{r.start_register};
    // Codes 5 and 6 write a single item, whatever the number of values.
    const int32_t written = (fc == 5 || fc == 6) ? 1 : static_cast<int32_t>(r.values.size());
    // Checks the first and the last address. For function code 16, start 105530 gives address
    // 65529: seven values end at 65535 and pass, eight are refused. The 64-bit type keeps the
    // subtraction of 40001 from overflowing on a very low start register.
    if (first < 0 || first + written - 1 > 65535) {
        return Refuse("start register %d gives an address outside 0..65535 for function code %d",
                      r.start_register, fc);
    }
    return read.why;  // empty when the whole text is the form
}

int WriteMeter(PollerIo& io, const WriteRequest& r) {
    const MeterConfig& meter = io.params.RS485PortConfig[r.line - 1].Meters[r.meter - 1];
    // Held until return, through connecting and waiting for the reply, so no other holder of this
    // mutex can use the bus in between. The context is declared later and is therefore destroyed
    // before the lock is released.
    std::lock_guard<std::mutex> bus(io.bus_mutex);
    std::printf("Parity after check = %c\n", ParityLetter(meter.Parity));
    std::printf(" Interface ID = %d \n", r.line);
    std::printf(" Meter ID = %d \n", r.meter);
    std::printf(" FunctionCode = %d  \n", r.function_code);
    std::printf(" Start Register = %d  \n", r.start_register);
    std::printf(" Number Of Registers = %d \n", r.count);
    // Writes always go over RTU on the meter's serial device.
    ModbusContext ctx = NewRtuContext(LinkSettingsOf(meter));
    if (!ctx) {
        std::fprintf(stderr, "Failed to create the Modbus context\n");
        return -1;
    }
    modbus_set_debug(ctx.get(), 1);
    // Zero seconds plus 500000 microseconds: the meter has half a second to start its reply.
    modbus_set_response_timeout(ctx.get(), 0, 500000);
    modbus_set_slave(ctx.get(), meter.SlaveID);
    if (!ctx.Connect()) {
        std::fprintf(stderr, "Modbus connection failed: %s\n", modbus_strerror(errno));
        return -1;
    }
    bool failed = false;
    // May be smaller than r.count, since parsing accepts fewer values than announced for function
    // code 16.
    const int n = static_cast<int>(r.values.size());
    switch (r.function_code) {
        case 6: {
            if (r.count != 1) {
                std::puts("Number of Registers is not present in the Correct Range for FC06");
                break;
            }
            // Reference number to protocol address: 40010 becomes 9. Parsing has already refused
            // numbers that would give a negative address.
            const int address = r.start_register - 40001;
            if (modbus_write_register(ctx.get(), address, r.values[0]) == 1) {
                std::printf("Register %d value: %u\n", address, static_cast<unsigned>(r.values[0]));
            } else {
                std::fprintf(stderr, "Write register failed for address %d: %d - %s\n", address,
                             errno, modbus_strerror(errno));
                failed = true;
            }
            break;
        }
        case 16: {
            const int address = r.start_register - 40001;
            for (int i = 0; i < n; ++i)
                std::printf("registers[%d] = 0x%04X\n", i, static_cast<unsigned>(r.values[i]));
            // The library returns the number of registers written, or -1 with errno set, so
            // anything but n is a failure.
            if (modbus_write_registers(ctx.get(), address, n, r.values.data()) == n) {
                std::printf("Registers %d to %d values written successfully\n", address,
                            address + n - 1);
            } else {
                std::fprintf(stderr, "Write registers failed for address %d: %d - %s\n", address,
                             errno, modbus_strerror(errno));
                failed = true;
            }
            break;
        }
        case 5: {
            if (r.count != 1) {
                std::puts("Number Of Register is Out Of Range");
                break;
            }
            // Coils use the start register as the address, with no 40001 offset; any value other
            // than 0 switches the coil on.
            if (modbus_write_bit(ctx.get(), r.start_register, r.values[0] != 0 ? 1 : 0) == 1) {
                std::puts("Register values written Successfully.");
            } else {
                std::fprintf(stderr, "Write bit failed: %d - %s\n", errno, modbus_strerror(errno));
                failed = true;
            }
            break;
        }
        case 15: {
            uint8_t coils[kMaxWriteValues];
            // Only the low byte decides: 0x0001 gives 1 and 0x0100 gives 0. Parsing guarantees at
            // least r.count values here.
            for (int i = 0; i < r.count; ++i)
                coils[i] = static_cast<uint8_t>(r.values[i] & 0xFF) != 0 ? 1 : 0;
            if (modbus_write_bits(ctx.get(), r.start_register, r.count, coils) == r.count) {
                for (int i = 0; i < r.count; ++i) {
                    std::printf("Register %d value: %u\n", r.start_register + i,
                                static_cast<unsigned>(r.values[i] & 0xFF));
                }
            } else {
                std::fprintf(stderr, "Write bits failed: %d - %s\n", errno, modbus_strerror(errno));
                failed = true;
            }
            break;
        }
        default:
            break;
    }
    // The branches above have already printed the Modbus error; this adds the log entry and the
    // -1. A context or connection failure returns earlier, without that entry.
    if (failed) {
        std::puts("Failed to write to energy meter");
        WriteLogRotateLog("Failed to write to energy meter\n");
        return -1;
    }
    return 0;
}

}  // namespace gw::meter
