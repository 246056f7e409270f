// Gombrel: sets one digital output of the board, chosen by its number in
// DOUtilityconfig.cfg, to 0 or 1 by writing the pin's sysfs value file (the
// pin must already be exported as an output). The command line is checked
// whole before the file is read, the configuration before the pin is
// written. Exit status 0 after the write or -h / --help; 1 for configuration
// and argument errors (the usage with a refused command line) and when the
// output has no pin in the file; 255 for a value other than 0 or 1 and when
// the write fails.
#pragma once

namespace gw::gombrel {

constexpr const char* kConfigFile =
    "/root/DOUtilityIndividualTestComponent/etc/Config/DOUtilityconfig.cfg";

int RunGombrel(int argc, char** argv);

}  // namespace gw::gombrel
