// Pellmar: the meter poller daemon.
#include <cstdio>
#include <exception>

#include "common/signal_thread.h"
#include "meter_poller/pellmar_app.h"

int main(int argc, char** argv) {
    int rc = -1;
    try {
        rc = gw::meter::RunPellmar(argc, argv);
    } catch (const std::exception& e) {
        std::printf("Pellmar1: %s\n", e.what());
    }
    // Other threads may still run: end without tearing globals down under them.
    ExitProcess(rc == 0 ? 0 : 255);
}
