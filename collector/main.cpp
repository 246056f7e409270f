// Corvane: the record collector daemon.
#include "collector/corvane_daemon.h"
#include "common/daemon_kit.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(CorvaneMain, argc, argv, {"Corvane", stderr, 1});
}
