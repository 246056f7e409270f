// The Quenby daemon's start-up: reads its configuration, sets up its log,
// starts the signal thread, takes the single-instance lock, connects to the
// board's broker and then only sleeps; records are handled as they arrive
// (quenby_mqtt.h, record_handler.h).
#pragma once

namespace gw::http {

// Returns 1 when another instance runs or the instance check fails, -1 when
// the MQTT bring-up fails; otherwise it never returns (SIGINT and SIGTERM end
// the process with status 0).
int QuenbyMain(int argc, char** argv);

}  // namespace gw::http
