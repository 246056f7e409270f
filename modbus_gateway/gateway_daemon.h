// tarnlyd, the Modbus gateway: a Modbus RTU slave for every slave id on one
// serial line, forwarding each query of the serial master to the Modbus TCP
// server configured for its slave id, one transaction thread per query.
//
// Start-up: log directory, the instance socket /tmp/tarnlyd, the signal
// thread, the configuration, then the serial master loop on the main thread.
// SIGINT and SIGTERM end the process with 0. SIGBUS (sent with kill, or a
// real bus error) starts a successor that takes over after a 5-second pause:
// a child that execs /root/tarnlyd/tarnlyd from an argument vector, with
// standard output on /dev/null, standard error kept and every descriptor the
// gateway opened closed by the exec.
//
// On the line, the gateway answers only for the slave ids its client blocks
// configure (an unsupported function code included) and never answers a
// broadcast (slave id 0): the line may carry other slaves of the master.
#pragma once

namespace gw::gateway {

constexpr const char* kLockPath = "/tmp/tarnlyd";
constexpr const char* kRestartProgram = "/root/tarnlyd/tarnlyd";

// main(): 0 when another instance runs, -1 when the instance check or the
// configuration fails, 1 when the serial line cannot be set up; otherwise it
// runs until a signal ends the process.
int GatewayMain(int argc, char** argv);

// The serial master loop; returns only when the serial line cannot be set up.
int SerialMasterLoop();

}  // namespace gw::gateway
