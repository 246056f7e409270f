// Glimmet: the RS485 / Modbus TCP test tool (glimmet_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/glimmet/glimmet_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::glimmet::RunGlimmet, argc, argv, {"Glimmet", stderr, 1});
}
