// Gombrel: the digital-output test tool (gombrel_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/gombrel/gombrel_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::gombrel::RunGombrel, argc, argv, {"Gombrel", stderr, 1});
}
