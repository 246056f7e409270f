#include "modbus_gateway/gateway_daemon.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/process_handler.h"
#include "common/root_path.h"
#include "common/run_command.h"
#include "common/signal_thread.h"
#include "io/rtu_frame_reader.h"
#include "modbus_gateway/gateway_config.h"
#include "modbus_gateway/gateway_log.h"
#include "modbus_gateway/gateway_serial.h"
#include "modbus_gateway/rtu_frames.h"
#include "modbus_gateway/transaction.h"

namespace gw::gateway {

namespace {

// A transaction thread needs a few KiB; glibc's default of 8 MiB per thread
// would not let hundreds of them fit into the board's 32-bit address space.
constexpr size_t kThreadStackSize = 256 * 1024;
constexpr int kThreadCreateAttempts = 5;
constexpr useconds_t kLoopPauseUs = 100000;
constexpr int kRestartDelaySeconds = 5;

SerialPortConfig g_serial_config;
TcpPortConfig g_tcp_config;
GatewaySerial g_serial;
GatewayShared g_shared;

// The successor's program and argument vector, made at start: the restart
// runs in a signal handler (after a real bus error) or on the signal thread
// and may then use async-signal-safe calls only.
char g_restart_path[PATH_MAX];
char* g_restart_argv[2] = {g_restart_path, nullptr};

void PrepareRestart() {
    const std::string path = RootPath(kRestartProgram);
    if (path.size() < sizeof g_restart_path) {
        std::memcpy(g_restart_path, path.c_str(), path.size() + 1);
    }
}

pid_t ForkForRestart() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return _Fork();  // no fork handlers: safe in a signal handler
#else
    return fork();
#endif
}

// Starts the successor: a child that waits out the pause, then execs the
// gateway with standard output on /dev/null and this process's standard
// input and error. Every descriptor the gateway opens is close-on-exec, so
// the successor binds the instance socket itself once this process has
// ended. Async-signal-safe.
void StartSuccessor() {
    if (g_restart_path[0] == '\0') {
        return;
    }
    const pid_t pid = ForkForRestart();
    if (pid != 0) {
        return;  // this process ends next; a failed fork leaves no successor
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct timespec pause = {kRestartDelaySeconds, 0};
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
    }
    // Standard error stays this process's own, so that the successor's
    // error lines reach whoever reads this one's.
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
    }
    execv(g_restart_path, g_restart_argv);
    _exit(127);
}

// handle_signal, on the signal thread (SIGBUS: one sent with kill).
void HandleSignal(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            std::puts("tarnlyd SIGINT");
            LogPlain("tarnlyd: SIGINT");
            CloseUnixDomainSocket();
            ExitProcess(0);
        case SIGTERM:
            std::puts("tarnlyd SIGTERM");
            LogPlain("tarnlyd: SIGTERM");
            CloseUnixDomainSocket();
            ExitProcess(0);
        case SIGBUS:
            std::puts("tarnlyd SIGBUS");
            LogPlain("tarnlyd: SIGBUS");
            StartSuccessor();
            CloseUnixDomainSocket();
            ExitProcess(0);
        default:
            return;
    }
}

// Whether the gateway answers queries to `slave` itself: only for a slave id
// a client block configures, and never for a broadcast.
bool Answers(uint8_t slave) {
    return slave != kBroadcastSlave && g_tcp_config.clients[slave].clientPort != -1;
}

// The overview of the last 1024 transaction ids.
void WriteOverview(int32_t& success_total, int32_t& failure_total) {
    const int16_t failures = g_shared.windowFailures.exchange(0);
    success_total += kTransactionIds - failures;
    failure_total += failures;
    LogPrintf("========Overview=========\n");
    LogPrintf("\tSuccess Count : %d\n", success_total);
    LogPrintf("\tFailure Count : %d\n", failure_total);
    LogPrintf("=========================\n");
}

}  // namespace

int SerialMasterLoop() {
    const int fd = g_serial.Setup(g_serial_config);
    if (fd < 0) {
        return -1;
    }
    g_shared.tcp = &g_tcp_config;
    g_shared.serial = &g_serial;
    MakeConnectionLocks(g_shared);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStackSize);

    uint16_t counter = 0;
    pthread_t handles[kTransactionIds];
    bool running[kTransactionIds] = {};
    int32_t active = 0;
    int32_t success_total = 0;
    int32_t failure_total = 0;
    uint8_t frame[gw::io::kMaxRtuFrame];

    for (;;) {
        std::memset(frame, 0, sizeof frame);
        {
            std::lock_guard<std::mutex> lock(g_shared.threadListMutex);
            if (!g_shared.finished.empty()) {
                for (uint16_t id : g_shared.finished) {
                    pthread_join(handles[id], nullptr);
                    running[id] = false;
                    std::printf("Thread - %d closed\n", id);
                    --active;
                }
                std::printf("Active Threads - %d\n", active);
                g_shared.finished.clear();
            }
        }

        const int n = g_serial.ReadFrame(frame, sizeof frame);
        if (n < 1) {
            usleep(kLoopPauseUs);
            continue;
        }
        const size_t stored =
            n > static_cast<int>(sizeof frame) ? sizeof frame : static_cast<size_t>(n);

        // At the thread limit, or while the next id's thread still runs, the
        // query is dropped unanswered.
        const uint16_t next = static_cast<uint16_t>((counter + 1) % kTransactionIds);
        if (active > g_tcp_config.maxNumberOfThreads || running[next]) {
            ++g_shared.windowFailures;
            if (g_logLevel.load() >= 1) {
                LogPrintf("Active Thread : %d - max threads : %d", active,
                          g_tcp_config.maxNumberOfThreads);
                LogPrintf("Ignored The Query\n");
                LogHexDump(-1, "Ignored Payload", frame, stored);
            }
            usleep(kLoopPauseUs);
            continue;
        }

        counter = next;
        if (counter == 0) {
            WriteOverview(success_total, failure_total);
        }
        const uint16_t id = counter;
        if (g_logLevel.load() >= 3) {
            LogHexDump(id, "Recieved Query from Serial Master", frame, stored);
        }

        const int verdict = n > static_cast<int>(sizeof frame)
                                ? (SupportedFunctionCode(frame[1]) ? -1 : 1)
                                : ValidateRtuQuery(frame, stored);
        if (verdict == 1 && !Answers(frame[0])) {
            // The line is shared: a slave id no client block configures may
            // be another device's, which answers for itself, and a broadcast
            // is answered by none.
            const int32_t level = g_logLevel.load();
            if (frame[0] == kBroadcastSlave) {
                if (level >= 1) {
                    LogPrintf(
                        "Transaction ID %d :Unsupported function code 0x%02X in a "
                        "broadcast: not answered\n",
                        id, frame[1]);
                }
                ++g_shared.windowFailures;
            } else if (level >= 1) {
                LogPrintf("Transaction ID %d - Slave ID %d :Unconfigured Query \n", id,
                          g_tcp_config.clients[frame[0]].slaveID);
            }
            continue;
        }
        if (verdict == 1) {
            uint8_t exception[kExceptionLength];
            BuildRtuException(frame[0], frame[1], kIllegalFunction, exception);
            std::puts("Unsupported Function code ");
            const int32_t level = g_logLevel.load();
            if (level >= 1) {
                LogPrintf("Transaction ID %d :Unsupported function code %c\n", id, frame[1]);
            }
            if (level == 1 || level >= 3) {
                LogHexDump(id, "Responded to Serial Master with exception payload", exception,
                           sizeof exception);
            }
            g_serial.WriteFrame(exception, sizeof exception);
            ++g_shared.windowFailures;
            continue;
        }
        if (verdict == -1) {
            if (g_logLevel.load() >= 1) {
                LogPrintf("Transaction ID %d :Invalid CRC or Payload(Ignoring the request)\n", id);
            }
            std::puts("Invalid CRC or Payload \nIgnoring the request");
            ++g_shared.windowFailures;
            continue;
        }

        auto args = std::make_unique<TransactionArgs>();
        args->shared = &g_shared;
        args->query.fd = fd;
        args->query.transactionId = id;
        FillCommandData(frame, stored, args->query);
        bool started = false;
        for (int attempt = 0; attempt < kThreadCreateAttempts && !started; ++attempt) {
            started = pthread_create(&handles[id], &attr, TransactionThread, args.get()) == 0;
        }
        if (started) {
            args.release();  // the thread owns it now
            running[id] = true;
            ++active;
        } else {
            std::printf("Error creating thread for transaction id %d\n", id);
            LogPrintf(
                "Transaction ID %d:Failed to process the Query due to failure in thread "
                "creation\n",
                id);
        }
        usleep(kLoopPauseUs);
    }
}

int GatewayMain(int argc, char** argv) {
    DaemonFace face;
    face.name = "tarnlyd";
    face.lock_path = kLockPath;
    face.log = LogPlain;
    face.prepare = [] {
        // A server that resets its connection must never end the gateway: a
        // send on it fails with EPIPE instead.
        signal(SIGPIPE, SIG_IGN);
        // A successor started from a SIGBUS handler inherits the mask it had.
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
        MakeDirectories(kLogDir);
        InitGatewayLog();
    };
    // The gateway's lock prints nothing; its outcome is logged alone.
    face.quiet_lock = true;
    face.instance_texts = [](const std::string&) {
        InstanceTexts texts;
        texts.daemon_log = "tarnlyd Started As Daemon";
        texts.client_log = "tarnlyd Started As Client";
        texts.error_log = "Error in handling Daemon tarnlyd";
        return texts;
    };
    face.error_status = -1;
    face.after_lock = [] {
        PrepareRestart();
        SetKernelBusAction(StartSuccessor);
    };
    face.on_signal = HandleSignal;
    face.signal_failure_lines = {{"", "tarnlyd: Failed to handle SIGINT"},
                                 {"", "tarnlyd: Failed to handle SIGTERM"},
                                 {"", "tarnlyd: Failed to handle SIGBUS"}};
    face.run = [] {
        InitPortConfigs(g_serial_config, g_tcp_config);
        if (ReadGatewayConfig(g_serial_config, g_tcp_config) == -1) {
            return -1;
        }
        SerialMasterLoop();
        // The master's line is the gateway's whole job: without it, say so
        // and end with a failure status.
        const std::string text =
            "tarnlyd: serial port " + g_serial_config.serialPort + " could not be set up";
        std::printf("%s\n", text.c_str());
        LogPlain(text.c_str());
        return 1;
    };
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::gateway
