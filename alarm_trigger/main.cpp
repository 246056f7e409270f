// Swandel: the alarm trigger daemon.
#include "alarm_trigger/swandel_app.h"
#include "common/daemon_kit.h"
#include "common/signal_thread.h"

int main(int argc, char** argv) {
    const int rc = RunDaemonEntry(gw::alarm::RunSwandel, argc, argv, {"SwandelApp", stdout, -1});
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(rc == 0 ? 0 : 255);
}
