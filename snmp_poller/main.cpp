// Dunmere: the SNMP poller daemon.
#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "snmp_poller/dunmere_app.h"

int main(int argc, char** argv) {
    const int rc = RunDaemonEntry(gw::snmp::RunDunmere, argc, argv, {"SNMP", stdout, 1});
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(rc);
}
