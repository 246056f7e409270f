// The Pellmar daemon: start-up, main loop and signals.
#pragma once

namespace gw::meter {

// Runs the daemon; returns only on a start-up failure (-1) or when another
// instance already runs (0).
int RunPellmar(int argc, char** argv);

}  // namespace gw::meter
