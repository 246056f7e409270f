// Tallet: the 1-wire single sensor tool (tallet_tool.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "utilities/tallet/tallet_tool.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(gw::tallet::RunTallet, argc, argv, {"Tallet", stderr, 1});
}
