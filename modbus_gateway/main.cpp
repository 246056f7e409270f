// tarnlyd: the Modbus RTU to Modbus TCP gateway daemon (gateway_daemon.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "modbus_gateway/gateway_daemon.h"

int main(int argc, char** argv) {
    const int status =
        RunDaemonEntry(gw::gateway::GatewayMain, argc, argv, {"tarnlyd", stderr, -1});
    // Transaction threads may still run: end without tearing globals down
    // under them.
    ExitProcess(status);
}
