// The daemons' one signal handler, SigHandler, named and given its log writer
// by each daemon. It runs on the common signal thread (StartSignalThread),
// never in signal context, so printing and logging are safe there.
//
// Two forms are in use:
// - kPrintAndLog (the collector, the meter poller and the daemons that share
//   their form): SIGINT, SIGTERM and SIGBUS print "<name> SIGINT" and log
//   "<name>: SIGINT"; SIGINT and SIGTERM then close the instance socket and
//   end the process with status 0; SIGBUS returns and the daemon goes on.
// - kLogReceived (the forwarders): SIGINT and SIGTERM close the instance
//   socket, then log "<name>: received SIGINT" (nothing printed) and end the
//   process with status 0; every other signal is left alone.
#pragma once

#include "common/log.h"

enum class SigHandlerForm { kPrintAndLog, kLogReceived };

// Set once before the signal thread starts (it reads them from then on).
// The daemon's name in the signal lines (StartDaemonSignals and
// RunDaemonFace set it); empty unless set.
void SetSigHandlerName(const char* name);
const char* SigHandlerName();

// The daemon's log writer for the signal lines; WriteLogLine unless set.
using SigHandlerLogWriter = LogLineWriter;
void SetSigHandlerLogWriter(SigHandlerLogWriter writer);

// kPrintAndLog unless set.
void SetSigHandlerForm(SigHandlerForm form);

// Handles `signal_number` in the form set (see above); any other signal
// returns at once.
void SigHandler(int signal_number);
