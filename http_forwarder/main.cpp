// Quenby: the HTTP forwarder daemon.
#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "http_forwarder/quenby_app.h"

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(gw::http::QuenbyMain, argc, argv, {"QuenbyApp", stdout, 1});
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(status & 0xFF);
}
