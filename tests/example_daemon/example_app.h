// The example daemon's start-up: log, instance lock, signals, MQTT client,
// then nothing but waiting; the work happens on the client's network thread.
#pragma once

// Returns 0 when another instance runs or the MQTT bring-up fails, 1 when the
// instance check fails; otherwise the process ends only through SigHandler
// (status 0).
int ExampleMain(int argc, char** argv);
