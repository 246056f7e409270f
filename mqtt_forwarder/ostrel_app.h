// The Ostrel daemon's start-up and signal handling (module SenderMain).
#pragma once

namespace gw::mqtt {

// Reads the configuration, makes the log directory, takes the instance
// socket /tmp/OstrelApp and runs the two broker clients. Returns 1 when
// another instance runs or the instance check fails; otherwise it never
// returns (after a client start-up failure the daemon idles, holding the
// instance socket, until SIGINT or SIGTERM, which SigHandler takes: it closes
// the instance socket, logs "OstrelApp: received SIGINT" and exits with 0).
int OstrelMain(int argc, char** argv);

}  // namespace gw::mqtt
