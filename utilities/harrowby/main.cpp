// Harrowby: the RS232 Modbus test tool (harrowby_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/harrowby/harrowby_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::harrowby::RunHarrowby, argc, argv, {"Harrowby", stderr, 0});
}
