// The daemon's log file.
//
// Two writers share one log file per daemon:
// - WriteLogMessage: "<stamp>: <message>\n" (the collector's and the command
//   processor's form, never rotated);
// - vFileLogger: "[<stamp>]:<message>\n", then logrotate on the daemon's own
//   configuration once the log file has reached the size it names (the other
//   daemons).
// Each line is written whole through a file handle of its own (open, write,
// close), so lines from several threads never mix and no handle is shared.
//
// Set-up in a daemon's main(), once:
//   MakeDirectories("/tmp/Log/ExampleApp");
//   InitLogFile("/tmp/Log/ExampleApp/ExampleLog.txt");       // board paths
//   SetLogRotateConfig("/etc/logrotate.d/ExampleLogrotateConfig"); // rotating daemons only
// All paths are board paths; they go through RootPath() here.
#pragma once

#include <cstdarg>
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
// "/etc/logrotate.d/ExampleLogrotateConfig"); vFileLogger runs logrotate on it
// (see vFileLogger). Empty text: no logrotate. Setting it also makes the kernel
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

// The text a printf `format` makes of `args`, whole (no length limit); empty
// for a null format or a failed conversion. `args` is consumed.
std::string FormatText(const char* format, va_list args);

// A daemon's own writer of one log line (WriteLogLine, vFileLogger or the
// daemon's file logger), handed to the start-up kit and the MQTT helpers so
// that their lines land in the daemon's log in the daemon's form.
using LogLineWriter = void (*)(const char* text);

// WriteLogMessage("%s", text): `text` is never taken as a format.
void WriteLogLine(const char* text);

// Appends "[<stamp>]:<message>\n" (cut to 2047 bytes) to the log file, prints
// "Message Written into File '%s' Successfully\n" (or "Can not write message
// into file '%s'\n"), then runs logrotate on the configuration set with
// SetLogRotateConfig: after the first line, and after each line that leaves
// the log file at or above the `size` the configuration names (read once; a
// configuration without a size for every file it names: after every line).
// When the file cannot be opened: "Can not open log file '%s'\n" and
// perror("open"), no line and no logrotate.
void vFileLogger(const char* message);

// vFileLogger for a text of any length (cut to 2047 bytes like every line).
void FileLogger(const std::string& message);

// The day-first log of the I/O services, the rule engine and the forwarders:
// makes `log_path` (a board path; may be empty: then every line fails to open
// and only the failure is printed) the log file, with the stamp
// "[dd/mm/yyyy HH:MM:SS]" and logrotate on `logrotate_config`.
void SetUpDayFirstLogFile(const std::string& log_path, const char* logrotate_config);

// The same line and logrotate run, to an explicit log file path (for daemons
// whose logger takes the path with every call).
void vFileLoggerToFile(const char* path, const char* message);

// Appends `text` as it stands (no stamp, no line end added) to the log file
// with one write through a descriptor of its own, for a daemon that writes
// its log entries in a form of its own. Prints nothing. Returns the size of
// the log file afterwards, or -1 when it could not be opened (errno tells
// why).
long long AppendLogText(const std::string& text);

// Runs logrotate on the configuration set with SetLogRotateConfig when
// vFileLogger would after a line that left the log file at `size` bytes
// (-1: unknown), so that such a daemon's log rotates like every other.
void RotateLogIfDue(long long size);

// Runs logrotate on `config_path` (board path) without a shell:
//   logrotate <config>                         (no GATEWAY_ROOT)
//   logrotate -s <root>/var/lib/logrotate/<name>.status <root>/var/lib/logrotate/<name>
// Under a root the configuration is first copied with every log file pattern
// (an absolute path outside a { } block) moved below the root, so that
// logrotate rotates the root's files and keeps its state inside the root.
// Returns logrotate's exit status, or -1 when it could not be run (also for a
// configuration path the root refuses: logrotate is not started).
int RunLogRotate(const std::string& config_path);

// Writes "<text>" as one line in the form of this daemon's log (stamp from the
// local time computed without locks) using only async-signal-safe calls.
// For the kernel bus-error path of the signal catcher; nothing else needs it.
void WriteLogMessageSignalSafe(const char* text);

// Makes standard output line buffered, so that trace lines reach a pipe or a
// file (systemd journal, test capture) line by line. Call first in main().
void UseLineBufferedStdout();
