#include "common/signal_thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/log.h"

namespace {

std::atomic<DaemonSignalHandler> g_handler{nullptr};
std::atomic<bool> g_started{false};
std::atomic<KernelBusAction> g_kernel_bus_action{nullptr};
pthread_t g_signal_thread;
char g_stdout_line[160];  // "<name> SIGBUS\n", made before any signal can come
char g_log_text[160];     // "<name>: SIGBUS"

void BuildTexts(const char* name) {
    std::snprintf(g_stdout_line, sizeof g_stdout_line, "%s SIGBUS\n", name);
    std::snprintf(g_log_text, sizeof g_log_text, "%s: SIGBUS", name);
}

// SIGINT or SIGTERM taken by a thread that does not block them (one created
// before the signal thread): handed on to the signal thread. Runs in signal
// context: only async-signal-safe calls.
void StopCatcher(int signal_number) {
    const int saved_errno = errno;
    if (g_started.load()) {
        pthread_kill(g_signal_thread, signal_number);
    }
    errno = saved_errno;
}

// Runs in signal context: only async-signal-safe calls.
void BusCatcher(int signal_number, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    if (info != nullptr && info->si_code <= 0) {
        // Sent by a process (kill, sigqueue, tkill): the signal thread reports
        // it through the daemon's handler and the daemon goes on.
        if (g_started.load()) {
            pthread_kill(g_signal_thread, SignalThreadRelaySignal());
        }
        errno = saved_errno;
        return;
    }
    // Raised by the kernel: report once, then let the default action end the
    // process (re-running the faulting access would only fault again).
    (void)!write(STDOUT_FILENO, g_stdout_line, std::strlen(g_stdout_line));
    WriteLogMessageSignalSafe(g_log_text);
    KernelBusAction action = g_kernel_bus_action.load();
    if (action != nullptr) {
        action();
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGBUS, &dfl, nullptr);
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
    raise(signal_number);
}

sigset_t WaitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SignalThreadRelaySignal());
    return set;
}

void* SignalThreadMain(void*) {
    const sigset_t set = WaitedSignals();
    for (;;) {
        int signal_number = 0;
        if (sigwait(&set, &signal_number) != 0) {
            continue;
        }
        if (signal_number == SignalThreadRelaySignal()) {
            signal_number = SIGBUS;
        }
        DaemonSignalHandler handler = g_handler.load();
        if (handler != nullptr) {
            handler(signal_number);
        }
    }
    return nullptr;
}

}  // namespace

void SetKernelBusAction(KernelBusAction action) {
    g_kernel_bus_action = action;
}

int SignalThreadRelaySignal() {
    return SIGRTMIN + 2;
}

int StartSignalThread(DaemonSignalHandler handler, const char* name) {
    if (g_started.load()) {
        g_handler = handler;  // a second call only changes the handler
        return 0;
    }
    g_handler = handler;
    BuildTexts(name != nullptr ? name : "");

    const sigset_t set = WaitedSignals();
    const int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = BusCatcher;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, nullptr) != 0) {
        return -1;
    }
    struct sigaction stop;
    std::memset(&stop, 0, sizeof stop);
    stop.sa_handler = StopCatcher;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    if (sigaction(SIGINT, &stop, nullptr) != 0 || sigaction(SIGTERM, &stop, nullptr) != 0) {
        return -1;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int created = pthread_create(&g_signal_thread, &attr, SignalThreadMain, nullptr);
    pthread_attr_destroy(&attr);
    if (created != 0) {
        errno = created;
        return -1;
    }
    g_started = true;
    return 0;
}

void ExitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
