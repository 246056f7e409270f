// Pellmar: the meter poller daemon.
#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "meter_poller/pellmar_app.h"

int main(int argc, char** argv) {
    const int rc = RunDaemonEntry(gw::meter::RunPellmar, argc, argv, {"Pellmar1", stdout, -1});
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(rc == 0 ? 0 : 255);
}
