// The signal handler the collector shares with the daemons that compile it in
// (the request scheduler as "Corvane", the alarm trigger as "SwandelApp").
// It runs on the common signal thread (StartSignalThread), never in signal
// context, so printing and logging are safe.
#pragma once

// The daemon's name in the signal lines ("<name> SIGINT", "<name>: SIGINT").
void SetSigHandlerName(const char* name);
const char* SigHandlerName();

// The daemon's log writer for the signal lines; WriteLogMessage("%s", text)
// unless set.
using SigHandlerLogWriter = void (*)(const char* text);
void SetSigHandlerLogWriter(SigHandlerLogWriter writer);

// SIGINT, SIGTERM: prints "<name> SIGINT" (SIGTERM), logs "<name>: SIGINT",
// closes the instance socket and ends the process with status 0.
// SIGBUS: prints and logs the same way and returns. Any other signal: returns.
void SigHandler(int signal_number);
