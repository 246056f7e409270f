// Signals of a daemon, handled on one thread of their own.
//
// No log or stdio code ever runs inside a signal handler: SIGINT and SIGTERM
// are blocked in every thread and taken with sigwait() by the signal thread,
// which calls the daemon's own handler there, where printing, logging and
// closing the instance socket are safe.
//
// SIGBUS has two origins that are told apart by the sender:
// - sent with kill (si_code SI_USER and the other user codes): the daemon's
//   handler is called with SIGBUS on the signal thread; it prints and logs its
//   lines and returns, and the daemon goes on;
// - raised by the kernel (a real bus error in this process): "<name> SIGBUS"
//   is written on standard output and "<name>: SIGBUS" once to the daemon's
//   log file (with async-signal-safe calls only), then the default action ends
//   the process. Re-running a faulting instruction forever is never an option.
#pragma once

// The daemon's handler: called on the signal thread with SIGINT, SIGTERM or
// SIGBUS (a SIGBUS sent with kill). For SIGINT and SIGTERM it prints and logs
// the daemon's texts, calls CloseUnixDomainSocket() and ends the process with
// ExitProcess(0); for SIGBUS it prints and logs and returns.
using DaemonSignalHandler = void (*)(int signal_number);

// Call from main(), best before any other thread is created (threads inherit
// the signal mask): blocks SIGINT and SIGTERM in the calling thread, installs
// catchers that hand SIGINT/SIGTERM taken by an older thread and a SIGBUS sent
// with kill to the signal thread, and starts the signal thread that calls
// `handler`.
// `name` is the daemon's name used in the kernel bus-error lines
// ("<name> SIGBUS" / "<name>: SIGBUS"); it is copied.
// Returns 0, or -1 when the mask, the catcher or the thread could not be set
// up (errno tells why); the daemon prints its "Failed to handle ..." lines.
int StartSignalThread(DaemonSignalHandler handler, const char* name);

// Ends the process with `status` at once: flushes standard output and error,
// then _exit(). Used by the signal handlers instead of exit(), because other
// threads (libmosquitto's network thread, send threads) are still running and
// must not see global objects being destroyed under them.
[[noreturn]] void ExitProcess(int status);

// An action for a SIGBUS raised by the kernel, run in signal context after
// the two bus-error lines are written and before the default action ends
// the process (a daemon that restarts itself starts its successor here). It
// may use async-signal-safe calls only. nullptr (the default): none.
using KernelBusAction = void (*)();
void SetKernelBusAction(KernelBusAction action);

// The signal the signal thread uses to hand a SIGBUS sent with kill from the
// catcher to the thread (a real-time signal, blocked like SIGINT and SIGTERM).
int SignalThreadRelaySignal();
