// Kestwin: the digital I/O service daemon (kestwin_service.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "dio_service/kestwin_service.h"

namespace {

gw::dio::KestwinService g_service;

int Entry(int argc, char** argv) {
    return RunDaemonFace(g_service.Face(), argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(Entry, argc, argv, {"Kestwin", stdout, 1});
    // The network thread may still run: end without tearing globals down under it.
    ExitProcess(status);
}
