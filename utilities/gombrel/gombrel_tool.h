// Gombrel: sets one digital output of the board, chosen by its number in
// DOUtilityconfig.cfg, to 0 or 1 by writing the pin's sysfs value file (the
// pin must already be exported as an output). Exit status 0 once a write was
// attempted and when the output's key is missing, 1 for configuration,
// argument-count and range errors, 255 for a value other than 0 or 1.
#pragma once

namespace gw::gombrel {

constexpr const char* kConfigFile =
    "/root/DOUtilityIndividualTestComponent/etc/Config/DOUtilityconfig.cfg";

int RunGombrel(int argc, char** argv);

}  // namespace gw::gombrel
