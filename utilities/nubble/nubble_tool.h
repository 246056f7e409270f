// Nubble: reads one analog input of the board's ADS1015/ADS1115 converter once
// and prints it as a current in mA (input 1) or a voltage in V (input 2).
// Before reading it makes sure GPIO 39 is exported, an output, and high.
// Exit status 0 after a reading or -h / --help, 1 for a refused command line
// (with the usage) or an unreadable configuration file, 255 when the
// converter cannot be set up or read.
#pragma once

#include <string>
#include <vector>

namespace gw::nubble {

constexpr const char* kConfigFile = "/root/ADCUtilityComponent/etc/Config/ADCUtilityConfig.cfg";

// The operands of the command line (its options are answered first, before
// the settings, GPIO 39 or the converter are touched).
struct Arguments {
    int input = 0;  // 1 (current) or 2 (voltage)
    int range = 0;  // input-range code 1..6
};

// False, with the lines that say why in *refusal, for a missing, extra or
// non-numeric operand, an input other than 1 or 2, or a range outside 1-6.
bool ParseOperands(const std::vector<const char*>& operands, Arguments* args, std::string* refusal);

int RunNubble(int argc, char** argv);

}  // namespace gw::nubble
