// Glimmet: one Modbus transaction from the command line, for testing a
// device by hand. Mode 1 reads coils, discrete inputs, holding or input
// registers over RTU (the RS485 line) or Modbus TCP; mode 2 writes coils or
// holding registers over RTU. Settings come from RS485utilityConfig.cfg, the
// slave id from the first argument. Register numbers are in the Modicon form
// (40001 is holding register 0) and go on the wire as protocol addresses.
// While it uses the RS485 line it holds the line's lock, so no daemon talks
// on the half-duplex bus at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::glimmet {

constexpr const char* kConfigPath = "/root/RS485UtilityComponent/etc/Config/RS485utilityConfig.cfg";

// The tool's settings (a missing integer stays 0, a missing text empty).
struct Settings {
    std::string serialPort;
    int32_t slaveId = 0;
    int32_t baudrate = 0;
    int32_t parity = 0;  // 0 none, 1 odd, 2 even
    int32_t databits = 0;
    int32_t stopbits = 0;
    int32_t functionalCode = 0;
    int32_t startRegister = 0;
    bool haveStartRegister = false;
    int32_t numberOfRegisters = 0;
    bool haveNumberOfRegisters = false;
    std::string modbusProtocol;
    std::string modbusCommip;
    int32_t modbusCommport = 0;
    int32_t modbusCommtimeout = 0;
    int32_t mode = 0;
    std::string dataForMode2;
    bool haveDataForMode2 = false;
};

// ReadCommonFlowMeterConfigs: fills `settings` and prints each setting; -1
// when the file cannot be read.
int ReadCommonFlowMeterConfigs(const std::string& path, Settings& settings);

// The protocol address of `start_register` (Modicon form) for a function
// code: 1, 5, 15: start - 1; 2: start - 10001; 3, 6, 16: start - 40001; 4:
// start - 30001. False for any other code, or when the `count` addresses
// from there do not all lie in 0..65535.
bool WireAddress(int32_t function_code, int32_t start_register, int32_t count, int* address);

// The values of DataForMode2, cut at every ",", hexadecimal or decimal.
// False when a piece is not a number.
bool ParseValues(const std::string& text, bool hexadecimal, std::vector<long>* values);

// The transactions: 0 success, -1 failure (each prints its lines).
int ReadModbusRTU(const Settings& s, int slave);
int ReadModbusTCP(const Settings& s, int slave);
int WriteModbusRTU(const Settings& s, int slave);

// The slave id among the operands of the command line (its options are
// answered first, before the file, the line or a server is touched). False
// with the reason in *error when there is no operand or the first is not
// wholly a decimal number from 1 to 255. Slave id 0 is the broadcast
// address: every device on the line would take a write, so the tool never
// uses it. Operands after the slave id are ignored.
bool ParseSlaveId(const std::vector<const char*>& operands, int* slave, std::string* error);

// main(): 0 after -h or --help, or when the transaction succeeded (or the
// Mode asks for none); 1 for a refused command line (with the usage) or when
// the file cannot be read; 255 when the settings cannot be read or the
// transaction failed (the last line tells the outcome).
int RunGlimmet(int argc, char** argv);

}  // namespace gw::glimmet
