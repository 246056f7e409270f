// Harrowby, the RS232 Modbus test tool: sends one Modbus RTU read request on
// the RS232 port and repeats it until an answer of the expected length comes,
// then prints the answer's bytes. A diagnostic tool: the answer is judged by
// its length alone, so whatever the device sends can be seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::harrowby {

constexpr const char* kConfigFile = "/root/RS232UtilityComponent/etc/Config/RS232utilityConfig.cfg";

struct RS232Config {
    uint8_t slave_id = 0;
    uint8_t function_id = 0;
    uint16_t start_register = 0;
    uint16_t number_of_registers = 0;
    uint8_t data_bits = 0;
    uint8_t flow_control = 0;
    uint8_t parity = 0;
    uint8_t stop_bits = 0;
    uint16_t delay = 0;
    int32_t baud = 0;
    int32_t query_interval = 0;
    std::string serial_port;
};

// ReadRS232UtilityConfig: 0, or -1 when the file cannot be read.
int ReadRS232UtilityConfig(RS232Config& config, const std::string& path);

// QueryRS232Device: the length of the full answer, left in `answer`, or 0
// when the port cannot be opened or set up, or the request asks for more
// registers than an answer can carry.
int QueryRS232Device(RS232Config config, std::vector<uint8_t>& answer);

// "hex values:" and each byte as "%02X ", then a line end.
void PrintHexValues(const uint8_t* bytes, size_t n);

// The slave id among the operands of the command line (its options are
// answered first, before the file or the port is touched): false, with the
// reason in *error, for a missing or extra operand, a slave id that is not
// wholly a decimal number, or one whose low 8 bits are 0: the broadcast
// address, which no device answers and every device would act on. As the
// tool has always done, the low 8 bits are the address (300 asks slave 44).
bool ParseSlaveId(const std::vector<const char*>& operands, uint8_t* slave_id, std::string* error);

// The tool's main(): 0 after a whole answer or -h / --help, 1 for a refused
// command line (with the usage), 255 when the port cannot be opened or set
// up.
int RunHarrowby(int argc, char** argv);

}  // namespace gw::harrowby
