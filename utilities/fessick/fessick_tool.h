// Fessick: reads one digital input of the board, chosen by its number in
// DIUtilityconfig.cfg, and prints its level. The command line is checked
// whole before the file is read, the configuration before the pin is
// touched. Exit status 0 after a reading or -h / --help, 1 for configuration
// and argument errors (with the usage for a refused command line), 255 when
// the pin cannot be exported or read.
#pragma once

namespace gw::fessick {

constexpr const char* kConfigFile =
    "/root/DIUtilityIndividualTestComponent/etc/Config/DIUtilityconfig.cfg";
// Inputs the tool's table holds.
constexpr int kMaxInputs = 100;

int RunFessick(int argc, char** argv);

}  // namespace gw::fessick
