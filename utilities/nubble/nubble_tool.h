// Nubble: reads one analog input of the board's ADS1015/ADS1115 converter once
// and prints it as a current in mA (input 1) or a voltage in V (input 2).
// Before reading it makes sure GPIO 39 is exported, an output, and high.
// Every run ends with status 0.
#pragma once

namespace gw::nubble {

constexpr const char* kConfigFile = "/root/ADCUtilityComponent/etc/Config/ADCUtilityConfig.cfg";

int RunNubble(int argc, char** argv);

}  // namespace gw::nubble
