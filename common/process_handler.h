// Single-instance guard: a UNIX-domain datagram socket bound at /tmp/<name>.
//
// The process that binds the path is the daemon and keeps the socket open for
// its whole life; a second process finds the path taken, proves by connecting
// that the owner is alive, and ends. A path left behind by a daemon that died
// (connect refused) is removed and bound at the next attempt. No data is ever
// sent over the socket. The lock path goes through RootPath().
#pragma once

// Takes the single-instance lock.
// `lock_path`: the board path, e.g. "/tmp/Example"; `retries`: attempts after
// the first (1 -> two attempts); `name`: the program name, used only in the
// printed lines.
// Returns 0: this process is the daemon (socket bound and kept);
//         1: another instance runs (the connected socket is kept so that the
//            caller can close it with CloseUnixDomainSocket());
//        -1: neither (socket closed). A lock path that does not fit into a
//            UNIX socket address (107 bytes after the root prefix) is refused
//            with a clear message and -1; it is never cut.
// Prints the instance-check lines on standard output, with trace lines.
int ProcessHandler(const char* lock_path, int retries, const char* name);

// The same check printing nothing at all (no instance-check lines, no trace
// lines), for a daemon whose own lines tell the outcome (the Modbus gateway).
// A lock path that does not fit is refused with -1 silently as well.
int ProcessHandlerSilent(const char* lock_path, int retries);

// Closes the instance socket when one is held; the path stays in the file
// system (the next start recovers it). Safe to call more than once and from
// the signal thread.
void CloseUnixDomainSocket();

// The instance socket descriptor, -1 when none is held.
int InstanceSocketDescriptor();
