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
