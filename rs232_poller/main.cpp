// Lorrick: the RS232 poller daemon.
#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "rs232_poller/lorrick_app.h"

int main(int argc, char** argv) {
    const int rc = RunDaemonEntry(gw::rs232::RunLorrick, argc, argv, {"Lorrick", stdout, -1});
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(rc == 0 ? 0 : 255);
}
