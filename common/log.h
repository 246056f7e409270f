// The daemon's log file.
//
// Two writers share one log file per daemon:
// - WriteLogMessage: "<stamp>: <message>\n" (the collector's and the command
//   processor's form, never rotated);
// - vFileLogger: "[<stamp>]:<message>\n", then logrotate on the daemon's own
//   configuration after every line (the other daemons).
// Each line is written whole through a file handle of its own (open, write,
// close), so lines from several threads never mix and no handle is shared.
//
// Set-up in a daemon's main(), once:
//   MakeDirectories("/tmp/Log/CorvaneApp");
//   InitLogFile("/tmp/Log/CorvaneApp/CorvaneLog.txt");       // board paths
//   SetLogRotateConfig("/etc/logrotate.d/QuenbyLogrotateConfig"); // rotating daemons only
// All paths are board paths; they go through RootPath() here.
#pragma once

#include <cstddef>
#include <string>

// Creates the log file when missing (opens it in "a+" and closes it at once)
// and makes it this daemon's log file for WriteLogMessage, vFileLogger and the
// kernel bus-error line. Reports nothing.
void InitLogFile(const char* path);

// Makes `path` this daemon's log file without touching the file.
void SetLogFile(const char* path);

// The daemon's log file as given (board path); empty when none was set.
std::string LogFilePath();

// The daemon's logrotate configuration (board path, e.g.
// "/etc/logrotate.d/QuenbyLogrotateConfig"); vFileLogger runs logrotate on it
// after every line. Empty text: no logrotate. Setting it also makes the kernel
// bus-error line take the vFileLogger form "[<stamp>]:<text>".
void SetLogRotateConfig(const char* config_path);

// The time stamp writer used for log lines; GetTimeStamp unless a daemon
// (with a day-first stamp) sets its own. nullptr restores GetTimeStamp.
using LogStampFunction = void (*)(char* buffer, size_t size);
void SetLogStampFunction(LogStampFunction stamp);

// Appends "<stamp>: <formatted message>\n" to the log file. Outside data (a
// record, a topic) must be passed as an argument of "%s", never as the format.
// When the file cannot be opened the line is dropped silently.
void WriteLogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends "[<stamp>]:<message>\n" (cut to 2047 bytes) to the log file, prints
// "Message Written into File '%s' Successfully\n" (or "Can not write message
// into file '%s'\n"), then runs logrotate on the configuration set with
// SetLogRotateConfig. When the file cannot be opened: "Can not open log file
// '%s'\n" and perror("open"), no line and no logrotate.
void vFileLogger(const char* message);

// The same line and logrotate run, to an explicit log file path (for daemons
// whose logger takes the path with every call).
void vFileLoggerToFile(const char* path, const char* message);

// Runs logrotate on `config_path` (board path) without a shell:
//   logrotate <config>                         (no GATEWAY_ROOT)
//   logrotate -s <root>/var/lib/logrotate/<name>.status <root>/var/lib/logrotate/<name>
// Under a root the configuration is first copied with every log file pattern
// (an absolute path outside a { } block) moved below the root, so that
// logrotate rotates the root's files and keeps its state inside the root.
// Returns logrotate's exit status, or -1 when it could not be run.
int RunLogRotate(const std::string& config_path);

// Writes "<text>" as one line in the form of this daemon's log (stamp from the
// local time computed without locks) using only async-signal-safe calls.
// For the kernel bus-error path of the signal catcher; nothing else needs it.
void WriteLogMessageSignalSafe(const char* text);

// Makes standard output line buffered, so that trace lines reach a pipe or a
// file (systemd journal, test capture) line by line. Call first in main().
void UseLineBufferedStdout();
