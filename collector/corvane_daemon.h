// The Corvane daemon's start-up, main loop and end.
#pragma once

// The process entry: start-up in its fixed order, then Corvane_Publish_Handler.
// Returns the exit status: 0 when another instance runs or the MQTT bring-up
// fails, 1 when the instance check or the send thread's start fails; otherwise
// the process ends only through SigHandler (status 0).
int CorvaneMain(int argc, char** argv);

// Last record numbers, MQTT bring-up, send thread, then the main loop.
// Returns 0 when the MQTT bring-up fails, 1 when the send thread cannot be
// started; never returns otherwise.
int Corvane_Publish_Handler();

// One pass of the main loop after its pause: re-arms the polled sources and
// runs the retry checks (both only while forwarding is on).
void CorvaneMainLoopPass();
