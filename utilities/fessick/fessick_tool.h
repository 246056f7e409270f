// Fessick: reads one digital input of the board, chosen by its number in
// DIUtilityconfig.cfg, and prints its level. Exit status 0 once the read was
// attempted, 1 for configuration and argument errors, 255 when the pin cannot
// be exported.
#pragma once

namespace gw::fessick {

constexpr const char* kConfigFile =
    "/root/DIUtilityIndividualTestComponent/etc/Config/DIUtilityconfig.cfg";
// Inputs the tool's table holds.
constexpr int kMaxInputs = 100;

int RunFessick(int argc, char** argv);

}  // namespace gw::fessick
