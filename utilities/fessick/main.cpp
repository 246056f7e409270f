// Fessick: the digital-input test tool (fessick_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/fessick/fessick_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::fessick::RunFessick, argc, argv, {"Fessick", stderr, 1});
}
