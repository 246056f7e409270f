// Example daemon over the common runtime: it is the only instance of its name,
// logs to its own file, handles signals on the signal thread, and answers every
// message on "example/in" with "got:<payload>" on "example/out".
#include "common/daemon_kit.h"
#include "tests/example_daemon/example_app.h"

int main(int argc, char** argv) {
    return RunDaemonEntry(ExampleMain, argc, argv, {"ExampleDaemon", stderr, 1});
}
