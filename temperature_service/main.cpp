// Ovesta: the temperature service daemon (ovesta_service.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "temperature_service/ovesta_service.h"

namespace {

gw::ovesta::OvestaService g_service;

int Entry(int argc, char** argv) {
    return RunDaemonFace(g_service.Face(), argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(Entry, argc, argv, {"Ovesta", stdout, 1});
    // The network thread may still run: end without tearing globals down under it.
    ExitProcess(status);
}
