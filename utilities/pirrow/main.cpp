// Pirrow: the 1-wire sensor listing tool (pirrow_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/pirrow/pirrow_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::pirrow::RunPirrow, argc, argv, {"Pirrow", stderr, 1});
}
