// Nubble: the ADC test tool (nubble_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/nubble/nubble_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::nubble::RunNubble, argc, argv, {"Nubble", stderr, 0});
}
