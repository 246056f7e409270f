// The start-up both forwarders share: their configuration is read first (a
// forwarder without any of its files does not start: RefuseStartWithoutConfiguration),
// then their log is opened and the signal thread started before the instance
// lock is taken, so that a signal sent while the lock is being taken is
// already handled and logged. The lines are the plain instance texts and
// SigHandler's received-signal form.
#pragma once

#include <functional>

#include "common/daemon_kit.h"

namespace gw::fwd {

// What tells one forwarder's start-up from the other's.
struct ForwarderTexts {
    const char* signal_name;       // SigHandler's name ("<name>: received SIGINT")
    const char* app_name;          // the instance lines and the logged signal failures
    const char* lock_path;         // board path of the instance lock
    ProgramName program;           // where the instance lines take the program name
    const char* failure_line_end;  // after each printed "Failed to handle ..." line
};

// The forwarder's face: `open_log` (its log directory, "Log File:" line and
// log file) and the signal thread before the lock; another instance or a lock
// that cannot be handled ends start-up with 1 after `on_not_daemon` (may be
// empty); then `run`. Lock and signal lines are logged through `log`.
DaemonFace ForwarderFace(const ForwarderTexts& texts, LogLineWriter log,
                         std::function<void()> open_log, std::function<int()> run,
                         std::function<void()> on_not_daemon = nullptr);

// A forwarder that could read none of its configuration files would run with
// no broker, no topic and no log: it refuses to start, saying where it
// looked ("<app>: none of its configuration files could be read (looked in
// <where config_dir is>); not starting", printed and on standard error).
// The status to end with, 1.
int RefuseStartWithoutConfiguration(const char* app_name, const char* config_dir);

}  // namespace gw::fwd
