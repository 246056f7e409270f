/*
 * Checks how signals reach a handler given to StartSignalThread, running each scenario in a
 * death-test child so that a signal or _exit ends only that child. The child reports through its
 * exit status or the signal that killed it, with separate _exit codes for the step that failed.
 * SIGTERM and SIGINT must end in status 0, a SIGBUS sent with kill must leave the process running,
 * and one raised by a memory access must kill it. Log files lie in a ScratchRoot made by the
 * parent.
 */
#include "common/signal_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/log.h"
#include "tests/core/scratch_root.h"

namespace {

using gwtest::ScratchRoot;

// Atomic because the handler may run on another thread than the one polling it. Each forked child
// counts in its own copy, starting at 0.
std::atomic<int> g_bus_calls{0};

// SIGBUS returns to let the process go on; SIGINT and SIGTERM end it with the status 0 that the
// first two tests expect.
void TestHandler(int signal_number) {
    if (signal_number == SIGBUS) {
        ++g_bus_calls;
        std::printf("TestDaemon SIGBUS\n");
        WriteLogMessage("%s", "TestDaemon: SIGBUS");
        return;
    }
    std::printf("TestDaemon %s\n", signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    ExitProcess(0);
}

// Waits (bounded) for `pred`; never a fixed long sleep.
template <typename Pred>
bool PollFor(Pred pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The limit is checked only after `pred` has failed, so `pred` runs at least once. With a
        // `pred` that is always false this is a plain wait, giving a signal time to end the
        // process first.
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SignalThreadDeathTest : public ::testing::Test {
  protected:
    void SetUp() override {  // The child forks at the check and shares this test's scratch root.
        // The "threadsafe" style would run the test body again in a new process, with a second
        // scratch root whose log the parent never reads.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};

TEST_F(SignalThreadDeathTest, TermAndIntReachTheHandlerWhichEndsWithStatusZero) {
    // One child per signal, because the first signal already ends the process.
    for (int sig : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                if (StartSignalThread(TestHandler, "TestDaemon") != 0) {
                    // Status 3 means the thread did not start, 4 that the process outlived the
                    // signal by 5 seconds; both fail the check for 0.
                    _exit(3);
                }
                // A worker started afterwards inherits the mask: the signal
                // still goes to the signal thread.
                std::thread worker([] { pause(); });
                worker.detach();
                kill(getpid(), sig);
                PollFor([] { return false; }, std::chrono::milliseconds(5000));
                _exit(4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// pthread_kill aims at the older thread itself, where kill would let the kernel pick a thread. The
// native handle is taken before detach, which leaves the std::thread without one.
TEST_F(SignalThreadDeathTest, SignalTakenByAnOlderThreadStillReachesTheHandler) {
    EXPECT_EXIT(
        {
            // Started before the signal thread: it does not block SIGTERM.
            std::thread older([] {
                for (;;) {
                    pause();
                }
            });
            const pthread_t older_id = older.native_handle();
            older.detach();
            if (StartSignalThread(TestHandler, "TestDaemon") != 0) {
                _exit(3);
            }
            pthread_kill(older_id, SIGTERM);
            PollFor([] { return false; }, std::chrono::milliseconds(5000));
            _exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SignalThreadDeathTest, BusErrorSentWithKillIsReportedAndTheDaemonGoesOn) {
    // Made by the parent, which removes it: the child ends with _exit.
    ScratchRoot root;
    ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
    EXPECT_EXIT(
        {
            InitLogFile("/tmp/Log/Test.txt");
            if (StartSignalThread(TestHandler, "TestDaemon") != 0) {
                _exit(3);
            }
            kill(getpid(), SIGBUS);
            if (!PollFor([] { return g_bus_calls.load() == 1; }, std::chrono::milliseconds(5000))) {
                // The first signal must be counted before the second is sent: pending standard
                // signals do not queue, so two sent together could merge and the count would stay
                // at 1.
                _exit(4);
            }
            kill(getpid(), SIGBUS);
            if (!PollFor([] { return g_bus_calls.load() == 2; }, std::chrono::milliseconds(5000))) {
                _exit(5);
            }
            const std::string log = root.Read("/tmp/Log/Test.txt");
            const bool logged = log.find("TestDaemon: SIGBUS") != std::string::npos;
            _exit(logged ? 7 : 6);  // still running after two bus signals
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(SignalThreadDeathTest, KernelBusErrorIsLoggedOnceAndEndsTheProcess) {
    ScratchRoot root;
    ASSERT_TRUE(root.Write("/tmp/Log/Test.txt", ""));
    // With zero bytes even the first page lies past the end: mmap succeeds and only the volatile
    // read of p[0] faults.
    ASSERT_TRUE(root.Write("/tmp/empty.bin", ""));
    EXPECT_EXIT(
        {
            InitLogFile("/tmp/Log/Test.txt");
            if (StartSignalThread(TestHandler, "TestDaemon") != 0) {
                _exit(3);
            }
            // Reading a mapped page beyond the end of a file is a bus error.
            const int fd = open(root.Path("/tmp/empty.bin").c_str(), O_RDONLY);
            void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
            if (page == MAP_FAILED) {
                _exit(4);
            }
            volatile const char* p = static_cast<const char*>(page);
            std::printf("read %d\n", p[0]);
            _exit(5);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    // Read by the parent after the child's death; the tree is still there because `root` belongs
    // to the parent.
    const std::string log = root.Read("/tmp/Log/Test.txt");
    size_t lines = 0;
    for (size_t at = log.find("TestDaemon: SIGBUS"); at != std::string::npos;
         at = log.find("TestDaemon: SIGBUS", at + 1)) {
        ++lines;
    }
    // TestHandler logs the same text, so a second line would show that it had run as well.
    EXPECT_EQ(lines, 1u) << "logged once, not through the daemon's handler: " << log;
}

}  // namespace
