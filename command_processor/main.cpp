// Ravelle: the command processor daemon (ravelle_service.h).
#include <cstdio>

#include "command_processor/ravelle_service.h"
#include "common/daemon_kit.h"
#include "common/signal_thread.h"

namespace {

gw::command::RavelleService g_service;

int Entry(int argc, char** argv) {
    return g_service.Main(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(Entry, argc, argv, {"Ravelle", stdout, 1});
    // The network thread may still run: end without tearing globals down under it.
    ExitProcess(status);
}
