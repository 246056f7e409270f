// Tamsel: the analog input service daemon (tamsel_service.h).
#include <cstdio>

#include "ai_service/tamsel_service.h"
#include "common/daemon_kit.h"
#include "common/signal_thread.h"

namespace {

gw::ai::TamselService g_service;

int Entry(int argc, char** argv) {
    return RunDaemonFace(g_service.Face(), argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(Entry, argc, argv, {"Tamsel", stdout, 1});
    // The network thread may still run: end without tearing globals down under it.
    ExitProcess(status);
}
