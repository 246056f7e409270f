// The Ostrel daemon's start-up and signal handling (module SenderMain).
#pragma once

namespace gw::mqtt {

// Reads the configuration, makes the log directory, takes the instance
// socket /tmp/OstrelApp and runs the two broker clients. Returns 1 when
// another instance runs or the instance check fails; otherwise it never
// returns (after a client start-up failure the daemon idles, holding the
// instance socket, until SIGINT or SIGTERM).
int OstrelMain(int argc, char** argv);

// SIGINT and SIGTERM: close the instance socket, log, exit with status 0.
void SigHandler(int signal_number);

}  // namespace gw::mqtt
