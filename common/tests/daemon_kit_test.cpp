#include "common/daemon_kit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/process_handler.h"
#include "common/sig_handler.h"
#include "tests/core/scratch_root.h"
#include "tests/core/wait.h"

namespace {

using gwtest::ScratchRoot;

constexpr const char* kLogFile = "/tmp/Log/Kit/KitLog.txt";

class DaemonKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Death-test children fork at the check and share this scratch root.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_TRUE(root.MakeDirs("/tmp/Log/Kit"));
        InitLogFile(kLogFile);
    }
    void TearDown() override { CloseUnixDomainSocket(); }
    std::string Log() const { return root.Read(kLogFile); }

    ScratchRoot root;
};

TEST_F(DaemonKitTest, EachInstanceOutcomePrintsAndLogsItsOwnLines) {
    const InstanceTexts texts = PlainInstanceTexts("KitApp");
    testing::internal::CaptureStdout();
    // A lock path that cannot be a socket address: neither daemon nor client.
    const std::string too_long = "/tmp/" + std::string(120, 'x');
    EXPECT_EQ(TakeInstanceLock(too_long.c_str(), "kit", texts, nullptr), InstanceOutcome::kError);
    EXPECT_EQ(TakeInstanceLock("/tmp/KitApp", "kit", texts, nullptr), InstanceOutcome::kDaemon);
    EXPECT_GE(InstanceSocketDescriptor(), 0);

    // A second start while this one holds the lock ends as a client, its
    // connected socket closed.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const InstanceOutcome outcome = TakeInstanceLock("/tmp/KitApp", "kit", texts, nullptr);
        const bool closed = InstanceSocketDescriptor() == -1;
        std::fflush(stdout);
        _exit(outcome == InstanceOutcome::kClient && closed ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    for (const char* line : {"Error in handling Daemon\n", "KitApp Started as Daemon\n",
                             "Client able to connect to Daemon\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    const std::string log = Log();
    for (const char* line : {"Error in handling Daemon KitApp", "KitApp Started As Daemon",
                             "KitApp Started As Client"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

// A signal sent to the daemon ends it through SigHandler with status 0, in the
// form the daemon chose. The child's standard output goes to a file, read
// after it has ended.
TEST_F(DaemonKitTest, StopSignalsEndTheDaemonInItsForm) {
    struct Case {
        SigHandlerForm form;
        int signal_number;
        const char* printed;  // nullptr: nothing printed
        const char* logged;
    };
    const Case cases[] = {
        {SigHandlerForm::kPrintAndLog, SIGTERM, "Kit SIGTERM\n", "Kit: SIGTERM"},
        {SigHandlerForm::kPrintAndLog, SIGINT, "Kit SIGINT\n", "Kit: SIGINT"},
        {SigHandlerForm::kLogReceived, SIGTERM, nullptr, "Kit: received SIGTERM"},
        {SigHandlerForm::kLogReceived, SIGINT, nullptr, "Kit: received SIGINT"},
    };
    const std::string out_path = root.Path("/out.txt");
    for (const Case& c : cases) {
        ASSERT_TRUE(root.Write("/out.txt", ""));
        ASSERT_TRUE(root.Write(kLogFile, ""));
        EXPECT_EXIT(
            {
                const int fd = open(out_path.c_str(), O_WRONLY | O_TRUNC);
                if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
                    _exit(3);
                }
                StartDaemonSignals("Kit", c.form, nullptr, {});
                kill(getpid(), c.signal_number);
                gwtest::WaitUntil([] { return false; });
                _exit(4);
            },
            ::testing::ExitedWithCode(0), "");
        // (The log writer prints its stamp lines after the signal line.)
        const std::string out = root.Read("/out.txt");
        if (c.printed != nullptr) {
            EXPECT_EQ(out.rfind(c.printed, 0), 0u) << out;
        }
        EXPECT_EQ(gwtest::CountOccurrences(out, "Kit"), c.printed != nullptr ? 1 : 0) << out;
        const std::string log = Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(gwtest::CountOccurrences(log, "Kit"), 1) << log;
    }
}

TEST_F(DaemonKitTest, ABusErrorSentWithKillIsReportedOnlyInThePrintAndLogForm) {
    SetSigHandlerName("Kit");
    SetSigHandlerLogWriter(nullptr);

    SetSigHandlerForm(SigHandlerForm::kPrintAndLog);
    testing::internal::CaptureStdout();
    SigHandler(SIGBUS);  // returns: the daemon goes on
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Kit SIGBUS\n", 0), 0u);
    EXPECT_NE(Log().find("Kit: SIGBUS"), std::string::npos);

    ASSERT_TRUE(root.Write(kLogFile, ""));
    SetSigHandlerForm(SigHandlerForm::kLogReceived);
    testing::internal::CaptureStdout();
    SigHandler(SIGBUS);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Log(), "");
}

TEST(DaemonEntry, AnExceptionEndsInTheDaemonsLineAndStatus) {
    auto returns_seven = [](int, char**) { return 7; };
    auto throws_error = [](int, char**) -> int { throw std::runtime_error("no memory left"); };
    auto throws_other = [](int, char**) -> int { throw 42; };
    char program[] = "kit";
    char* argv[] = {program, nullptr};

    testing::internal::CaptureStderr();
    EXPECT_EQ(RunDaemonEntry(returns_seven, 1, argv, {"Kit", stderr, 1}), 7);
    EXPECT_EQ(RunDaemonEntry(throws_error, 1, argv, {"Kit", stderr, 1}), 1);
    EXPECT_EQ(RunDaemonEntry(throws_other, 1, argv, {"Kit", stderr, -1}), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Kit: no memory left\nKit: unexpected failure\n");
}

// A daemon started with its standard descriptors closed: whatever it opens
// first (a serial line) must not become its standard output.
TEST(DaemonEntry, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(0);
        close(1);
        close(2);
        auto entry = [](int, char**) -> int {
            for (int fd = 0; fd <= 2; ++fd) {
                char link[64] = {};
                const std::string proc = "/proc/self/fd/" + std::to_string(fd);
                if (readlink(proc.c_str(), link, sizeof link - 1) <= 0 ||
                    std::string(link) != "/dev/null")
                    return 10 + fd;
            }
            // The next descriptor opened is above the standard three.
            const int next = open("/dev/null", O_RDONLY);
            return next > 2 ? 0 : 20;
        };
        char program[] = "kit";
        char* argv[] = {program, nullptr};
        _exit(RunDaemonEntry(entry, 1, argv, {"Kit", stderr, 1}));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Runs a face in a child whose standard output goes to `out`; the child's
// pid. The hooks print one letter each, so the file shows their order.
pid_t StartFaceChild(const std::string& out, const std::string& lock_path, int run_status,
                     bool run_waits, bool signals_before_lock = false) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    DaemonFace face;
    face.name = "Kit";
    face.lock_path = lock_path.c_str();
    face.program = ProgramName::kArgv1ElseArgv0;
    face.instance_texts = [](const std::string& program) {
        return ProgramInstanceTexts(program, "Kit");
    };
    face.prepare = [] { std::puts("prepare"); };
    face.on_not_daemon = [] { std::puts("not the daemon"); };
    face.client_status = 5;
    face.error_status = 6;
    face.on_signal = [](int signal_number) {
        std::printf("signal %d\n", signal_number);
        std::fflush(stdout);
        _exit(3);
    };
    face.on_signals_started = [] { std::puts("signals"); };
    face.signals_before_lock = signals_before_lock;
    face.run = [run_status, run_waits] {
        std::puts("run");
        std::fflush(stdout);
        while (run_waits)
            pause();
        return run_status;
    };
    char arg0[] = "kit0";
    char arg1[] = "kit1";
    char* argv[] = {arg0, arg1, nullptr};
    const int status = RunDaemonFace(face, 2, argv);
    std::fflush(stdout);
    _exit(status);
}

// The lines of `out` that the face's steps print (the hooks' words and the
// instance lines), in order, each ended by '\n'.
std::string Steps(const std::string& out) {
    static const char* const kSteps[] = {"prepare",
                                         "Start running Daemon <kit1> stuff",
                                         "Client able to connect to Daemon <kit1>",
                                         "Error in handling Daemon <kit1>",
                                         "not the daemon",
                                         "signals",
                                         "run"};
    std::string steps;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        for (const char* step : kSteps) {
            if (line == step)
                steps += line + "\n";
        }
        start = end + 1;
    }
    return steps;
}

int WaitStatus(pid_t pid) {
    int status = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// The face's steps in their order, each outcome of the lock with its own
// status, and the daemon's own signal handler taking the signals.
TEST_F(DaemonKitTest, TheFaceRunsItsStepsInOrderAndEndsWithEachOutcomesStatus) {
    const std::string dir = root.Path("/tmp");
    const std::string daemon_out = dir + "/daemon.out";
    const pid_t daemon = StartFaceChild(daemon_out, "/tmp/KitFace", 7, true);
    ASSERT_TRUE(gwtest::WaitUntil(
        [&] { return root.Read("/tmp/daemon.out").find("run\n") != std::string::npos; }));
    EXPECT_EQ(Steps(root.Read("/tmp/daemon.out")),
              "prepare\nStart running Daemon <kit1> stuff\nsignals\nrun\n");

    // A second start while the first holds the lock: the client's status,
    // and nothing after the lock runs.
    EXPECT_EQ(WaitStatus(StartFaceChild(dir + "/client.out", "/tmp/KitFace", 7, false)), 5);
    EXPECT_EQ(Steps(root.Read("/tmp/client.out")),
              "prepare\nClient able to connect to Daemon <kit1>\nnot the daemon\n");
    // The forwarders' order: the signal thread comes up before the lock.
    EXPECT_EQ(WaitStatus(StartFaceChild(dir + "/early.out", "/tmp/KitFace", 7, false, true)), 5);
    EXPECT_EQ(Steps(root.Read("/tmp/early.out")),
              "prepare\nsignals\nClient able to connect to Daemon <kit1>\nnot the daemon\n");

    ASSERT_EQ(kill(daemon, SIGTERM), 0);
    EXPECT_EQ(WaitStatus(daemon), 3);
    EXPECT_NE(root.Read("/tmp/daemon.out").find("signal 15\n"), std::string::npos);

    // A lock path that cannot be a socket address: the error status.
    const std::string too_long = "/tmp/" + std::string(120, 'x');
    EXPECT_EQ(WaitStatus(StartFaceChild(dir + "/error.out", too_long, 7, false)), 6);
    EXPECT_EQ(Steps(root.Read("/tmp/error.out")),
              "prepare\nError in handling Daemon <kit1>\nnot the daemon\n");

    // A daemon whose run ends: its status is the face's.
    CloseUnixDomainSocket();
    EXPECT_EQ(WaitStatus(StartFaceChild(dir + "/ends.out", "/tmp/KitFace2", 7, false)), 7);
}

namespace {

// Runs the banner face (lock at `lock_path`, log below /tmp/Log/Banner) in a
// child whose standard output goes to `out`; its exit status. `run` reached
// would end with 9.
int RunBannerChild(const std::string& out, const std::string& lock_path) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid != 0)
        return WaitStatus(pid);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    DaemonFace face = BannerFace({"/tmp/Log/Banner", "/tmp/Log/Banner/BannerLog.txt", "",
                                  lock_path.c_str(), "Banner", "BannerSig", nullptr, nullptr});
    face.run = [] { return 9; };
    char arg0[] = "banner0";
    char* argv[] = {arg0, nullptr};
    const int status = RunDaemonFace(face, 1, argv);
    std::fflush(stdout);
    _exit(status);
}

}  // namespace

// The banner pollers end a second start with 0 and a lock they cannot handle
// with -1 (255 once main() has ended), each with the banner's lines, printed
// and in the log file the face makes.
TEST_F(DaemonKitTest, TheBannerFaceEndsEachOutcomeWithThePollersStatusAndLines) {
    const std::string dir = root.Path("/tmp");
    const pid_t daemon = StartFaceChild(dir + "/daemon.out", "/tmp/KitBanner", 7, true);
    ASSERT_TRUE(gwtest::WaitUntil(
        [&] { return root.Read("/tmp/daemon.out").find("run\n") != std::string::npos; }));
    EXPECT_EQ(RunBannerChild(dir + "/client.out", "/tmp/KitBanner"), 0);
    const std::string client = root.Read("/tmp/client.out");
    EXPECT_NE(client.find("\n/$$$$$$$$$$$$$$ Client able to connect to Daemon <banner0> "
                          "$$$$$$$$$$$$$$$$$/\n"),
              std::string::npos)
        << client;
    ASSERT_EQ(kill(daemon, SIGTERM), 0);
    EXPECT_EQ(WaitStatus(daemon), 3);

    const std::string too_long = "/tmp/" + std::string(120, 'x');
    EXPECT_EQ(RunBannerChild(dir + "/error.out", too_long), 255);
    const std::string error = root.Read("/tmp/error.out");
    EXPECT_NE(error.find("\n/$$$$$$$$$$ Error in handling Daemon <banner0> $$$$$$$$$$$/\n"),
              std::string::npos)
        << error;
    const std::string log = root.Read("/tmp/Log/Banner/BannerLog.txt");
    EXPECT_NE(log.find("Banner Started As Client"), std::string::npos) << log;
    EXPECT_NE(log.find("Error in handling Daemon Banner"), std::string::npos) << log;
}
