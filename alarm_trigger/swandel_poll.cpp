/*
 * Reads the watched device's register block, reduces the last register to a four-bit state and
 * hands out a record when that state changes or the whole poll fails. PollEnergyMeter runs the
 * attempts; ReadEnergyMeterRegisters makes one of them, from opening the link to comparing states.
 * previous_state_ links one poll to the next and moves on only after a successful read. The
 * watched device's number and register count are used unchecked, so ReadSwandelAllConfigs must
 * have accepted them first.
 */
#include "alarm_trigger/swandel_poll.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/time_utils.h"
#include "io/modbus_link.h"

namespace gw::alarm {

// For the value 31, code 3 gives "1F-" and another code "0x1F". The longest text, "0xFFFF", fits
// the buffer with room to spare.
std::string RegisterText(int32_t function_code, uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, function_code == 3 ? "%X-" : "0x%X", value);
    return text;
}

// Both "1F-" and "0x1F" parse to 31, and the mask leaves 15.
uint16_t StateOf(const std::string& register_text) {
    return static_cast<uint16_t>(std::strtol(register_text.c_str(), nullptr, 16) & 0xF);
}

// With marks "<" and ">", InterfaceID 2, MeterID 6 and text "1F-", the record is <,2,6,"1F-",>.
// i32_MeterID is the device's 1-based place in the tables, not its MeterID.
std::string ChangeRecord(const RS485PortConfig& port, const std::string& text) {
    const int n = port.i32_MeterID - 1;
    return port.C8StartMark + "," + std::to_string(port.InterfaceID[n]) + "," +
           std::to_string(port.MeterID[n]) + ",\"" + text + "\"," + port.C8EndMark;
}

// Opens the link anew for the attempt. A return of -1 leaves previous_state_ as it was and
// publishes nothing; the caller decides about the FAIL record.
int AlarmTrigger::ReadEnergyMeterRegisters() {
    const RS485PortConfig& p = params_.RS485PortConfig;
    const int n = p.i32_MeterID;
    const int i = n - 1;
    const char parity = io::ParityLetter(p.Parity[i]);
    // A zero letter is printed as a space, which keeps a NUL byte out of the output. The link
    // itself gets the number from the settings, not this letter.
    std::printf("Parity after check = %c\n", parity != '\0' ? parity : ' ');
    std::printf("Serial_port : %s\n", p.i8_SerialPort[i].c_str());
    std::printf("SerialPort length = %zu\n", p.i8_SerialPort[i].size());
    std::printf("Baudrate_%d = %d\n", n, p.Baudrate[i]);
    std::printf("Parity_%d = %d\n", n, p.Parity[i]);
    std::printf("Databits_%d = %d\n", n, p.Databits[i]);
    std::printf("Stopbits_%d = %d\n", n, p.Stopbits[i]);
    std::printf("StartRegister_%d = %d\n", n, p.StartRegister[i]);
    std::printf("NumberOfRegisters_%d = %d\n", n, p.NumberOfRegisters[i]);
    std::printf("SlaveID_%d = %d\n", n, p.SlaveID[i]);

    io::ModbusLinkSettings link;
    link.comm_type = io::kModbusRtu;
    link.serial_port = p.i8_SerialPort[i];
    link.baud_rate = p.Baudrate[i];
    link.parity = p.Parity[i];
    link.data_bits = p.Databits[i];
    link.stop_bits = p.Stopbits[i];
    link.slave_id = p.SlaveID[i];
    io::LinkFailure failure = io::LinkFailure::kNone;
    // The line's lock is held from here until `ctx` is gone.
    io::ModbusContext ctx = io::OpenModbusLink(link, &failure);
    if (failure == io::LinkFailure::kCreate) {
        // The number shown is the table entry, so device 2 appears as meter 1 here and in the
        // connect failure.
        std::printf("Unable to create the libmodbus context for RTU for meter %d\n", n - 1);
        log_("Unable to create the libmodbus context for RTU\n,");
        return -1;
    }
    if (failure == io::LinkFailure::kSlave) {
        std::puts("Unable to set the slave ID in  context for RTU");
        log_("Unable to set the slave ID in  context for RTU\n");
        return -1;
    }
    if (failure == io::LinkFailure::kConnect) {
        std::puts("modbus connection failed");
        log_("modbus connection failed for energy meter " + std::to_string(n - 1) + "\n");
        return -1;
    }
    const int32_t fc = p.FunctionalCode[i];
    const int count = p.NumberOfRegisters[i];
    uint16_t regs[kMaxRegisters] = {};
    int r = -1;
    // Code 3 reads holding registers and code 4 input registers; libmodbus returns the number
    // read, or -1 on failure.
    if (fc == 3) {
        std::puts("Function Code 3");
        r = modbus_read_registers(ctx.get(), p.StartRegister[i], count, regs);
        std::printf("Read Return Function Code 3:%d\n", r);
    } else if (fc == 4) {
        std::puts("Function Code --- 4");
        r = modbus_read_input_registers(ctx.get(), p.StartRegister[i], count, regs);
        std::printf("Read Return Function Code 4:%d\n", r);
    } else {
        std::puts("Invalid Function Code");
        return -1;
    }
    // Zero counts as a failure too, since regs[r - 1] below needs at least one register.
    if (r <= 0) {
        std::puts("Fail to read energy meter registers");
        log_("Fail to read energy meter\n");
        return -1;
    }
    for (int k = 0; k < r; ++k) {
        std::printf("\n*********** %s[%d]= %x ************ \n",
                    fc == 3 ? "gui16_EMeterHoldRegVal" : "gui16_EMeterInputRegVal", k, regs[k]);
    }
    std::printf("Number of registers = %d registers\n", count);
    std::printf("Return value from meter = %d registers\n", r);
    for (int k = 0; k < r; ++k) {
        std::printf("gi8_TempRegValToHold[%d]=%d (0x%X)\n", k, regs[k], regs[k]);
    }
    const std::string text = RegisterText(fc, regs[r - 1]);
    const uint16_t state = StateOf(text);
    const std::string record = ChangeRecord(p, text);
    std::printf(
        "\n\n\n *************************** Final data to Publish = %s ********************* "
        "\n\n\n",
        record.c_str());
    // Only the low four bits count: going from 0x1F to 0x2F publishes nothing. The state starts at
    // 0, so a first read whose low bits are 0 is silent as well.
    if (state != previous_state_) {
        log_(record);
        publish_(record);
    }
    previous_state_ = state;
    return 0;
}

// With 3 retries and a 3 second pause, a silent device costs 9 seconds of pauses, the one after
// the last attempt included. With 0 retries no read is made and the FAIL record goes out at once.
void AlarmTrigger::PollEnergyMeter() {
    const RS485PortConfig& p = params_.RS485PortConfig;
    const int32_t meter_id = p.MeterID[p.i32_MeterID - 1];
    const std::string stars(43, '*');
    std::printf("%s\n     Reading Energy Meter %d Data           \n%s\n", stars.c_str(), meter_id,
                stars.c_str());
    for (int32_t i = 0; i < p.i32_MaxNoOfRetries; ++i) {
        std::printf("++++++++++++++Retry : %d  Meter : %d +++++++++++++++++\n", i, meter_id);
        if (ReadEnergyMeterRegisters() == 0)
            return;
        SleepInSecond(p.i32_SleepRetries);
    }
    std::printf("Failure: Fail To Read Energy Meter No: %d\n", meter_id);
    // Sent after each poll that fails, not just the first, because no state is compared here.
    const std::string record = ChangeRecord(p, "FAIL");
    publish_(record);
    log_(record);
    std::printf(
        "\n\n\n *************************** Final data to Publish = %s ********************* "
        "\n\n\n",
        record.c_str());
}

}  // namespace gw::alarm
