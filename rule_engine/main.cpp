// Wendle: the rule engine daemon (wendle_service.h).
#include <cstdio>

#include "common/daemon_kit.h"
#include "common/signal_thread.h"
#include "rule_engine/wendle_service.h"

namespace {

gw::wendle::WendleService g_service;

int Entry(int argc, char** argv) {
    return RunDaemonFace(g_service.Face(), argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunDaemonEntry(Entry, argc, argv, {"Wendle", stdout, 1});
    // The network thread may still run: end without tearing globals down under it.
    ExitProcess(status);
}
