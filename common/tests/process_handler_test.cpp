/*
 * Tests ProcessHandler, which lets one daemon run per lock path by binding a UNIX socket there. It
 * returns 0 when the caller became the daemon, 1 when a running one answered, and -1 when neither
 * came about. Rival starts and dead daemons are played by a forked child, whose exit leaves the
 * bound path without a listener. The descriptor that is held belongs to the whole process, so the
 * fixture closes it after each test.
 */
#include "common/process_handler.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/core/scratch_root.h"

namespace {

using gwtest::ScratchRoot;

// lstat does not follow links, so a symbolic link to a socket doesn't count; neither does a
// missing path.
bool IsSocket(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Runs ProcessHandler in a child process (another start of the daemon) and
// returns its result. The child ends right after: a socket it bound is left
// behind as a dead daemon's.
int ResultInChild(const char* lock_path, int retries) {
    // Text still buffered at the fork would be copied into the child and printed a second time by
    // its own flush.
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int rc = ProcessHandler(lock_path, retries, "child");
        // _exit skips the stdio flush and the exit handlers inherited from the test program, so
        // the output has to be flushed by hand.
        fflush(stdout);
        _exit(rc & 0xff);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status carries 8 bits, so -1 travels as 255 and is turned back below. -100 marks a
    // child that did not exit normally, a value ProcessHandler's results can't be confused with
    // here.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -100;
    return code == 0xff ? -1 : code;
}

class ProcessHandlerTest : public ::testing::Test {
  protected:
    // Runs while the root member is still alive, since members are destroyed only after TearDown.
    void TearDown() override { CloseUnixDomainSocket(); }
    int Run(const char* lock_path, int retries, std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const int rc = ProcessHandler(lock_path, retries, "TestDaemon");
        const std::string text = testing::internal::GetCapturedStdout();
        if (out != nullptr) {
            *out = text;
        }
        return rc;
    }
    ScratchRoot root;
};

TEST_F(ProcessHandlerTest, FirstStartBecomesTheDaemonAndSecondStartSeesIt) {
    ASSERT_TRUE(root.Write("/tmp/.keep", ""));
    std::string out;
    ASSERT_EQ(Run("/tmp/TestDaemon", 1, &out), 0);
    EXPECT_NE(out.find("/*********** There was no Daemon <TestDaemon> running before **********/"),
              std::string::npos);
    EXPECT_TRUE(IsSocket(root.Path("/tmp/TestDaemon")));
    EXPECT_GE(InstanceSocketDescriptor(), 0);

    EXPECT_EQ(ResultInChild("/tmp/TestDaemon", 1), 1);
    // The running daemon is undisturbed: its path is still there and still held.
    EXPECT_TRUE(IsSocket(root.Path("/tmp/TestDaemon")));
    EXPECT_EQ(ResultInChild("/tmp/TestDaemon", 0), 1);

    // Closing gives up the descriptor but not the path, so a later start has to cope with a path
    // that nobody serves.
    CloseUnixDomainSocket();
    EXPECT_EQ(InstanceSocketDescriptor(), -1);
    EXPECT_TRUE(IsSocket(root.Path("/tmp/TestDaemon"))) << "the path stays after closing";
}

TEST_F(ProcessHandlerTest, StalePathOfADeadDaemonIsRecovered) {
    ASSERT_TRUE(root.Write("/tmp/.keep", ""));
    // A daemon that bound the path and died without cleaning up.
    ASSERT_EQ(ResultInChild("/tmp/TestDaemon", 0), 0);
    ASSERT_TRUE(IsSocket(root.Path("/tmp/TestDaemon")));

    std::string out;
    EXPECT_EQ(Run("/tmp/TestDaemon", 1, &out), 0);
    EXPECT_NE(out.find("Could not connect to socket, assuming daemon died."), std::string::npos);
    EXPECT_NE(out.find("Bind Success"), std::string::npos);
}

TEST_F(ProcessHandlerTest, StalePathWithoutRetriesIsRemovedForTheNextStart) {
    ASSERT_TRUE(root.Write("/tmp/.keep", ""));
    ASSERT_EQ(ResultInChild("/tmp/TestDaemon", 0), 0);
    // Retries count the attempts after the first. With 0 the single attempt is spent on finding
    // the path dead and removing it, so this start fails and the next one can bind.
    EXPECT_EQ(Run("/tmp/TestDaemon", 0), -1);
    EXPECT_FALSE(root.Exists("/tmp/TestDaemon"));
    EXPECT_EQ(InstanceSocketDescriptor(), -1);
    EXPECT_EQ(Run("/tmp/TestDaemon", 0), 0);
}

TEST_F(ProcessHandlerTest, ParentThatIsNotADirectoryFailsEveryAttempt) {
    ASSERT_TRUE(root.Write("/tmp/notadir", "plain file"));
    std::string out;
    EXPECT_EQ(Run("/tmp/notadir/TestDaemon", 1, &out), -1);
    size_t bind_failures = 0;
    for (size_t at = out.find("Could not bind to socket: 'Not a directory'");
         at != std::string::npos;
         at = out.find("Could not bind to socket: 'Not a directory'", at + 1)) {
        ++bind_failures;
    }
    // One failure from the first attempt and one from the single retry.
    EXPECT_EQ(bind_failures, 2u) << out;
    EXPECT_NE(out.find("It neither connected to an existing daemon <TestDaemon> nor become daemon"),
              std::string::npos);
    EXPECT_EQ(InstanceSocketDescriptor(), -1);
}

TEST_F(ProcessHandlerTest, OtherFileAtTheLockPathIsNeverRemoved) {
    // Connecting to a plain file fails just as connecting to a dead daemon's socket does, so a
    // failed connect alone must not lead to removal.
    ASSERT_TRUE(root.Write("/tmp/TestDaemon", "not a socket"));
    EXPECT_EQ(Run("/tmp/TestDaemon", 1), -1);
    EXPECT_EQ(root.Read("/tmp/TestDaemon"), "not a socket");
}

TEST_F(ProcessHandlerTest, PathThatDoesNotFitASocketAddressIsRefusedNotCut) {
    ASSERT_TRUE(root.Write("/tmp/.keep", ""));
    const size_t room = sizeof(sockaddr_un::sun_path) - 1;  // 107
    // The limit applies to the full path with the root in front. With a root of 14 characters the
    // prefix is 19, which leaves 107 - 19 = 88 letters. The subtraction is unsigned, so the prefix
    // must not be longer than room.
    const size_t prefix = root.Dir().size() + std::string("/tmp/").size();
    const std::string fits = "/tmp/" + std::string(room - prefix, 'a');
    const std::string too_long = fits + "b";

    std::string out;
    EXPECT_EQ(Run(too_long.c_str(), 1, &out), -1);
    EXPECT_NE(out.find("a UNIX socket path holds at most 107"), std::string::npos) << out;
    // too_long is one byte longer than fits, so a path cut to the limit would be exactly fits.
    EXPECT_FALSE(root.Exists(fits)) << "nothing is bound at the cut path";

    EXPECT_EQ(Run(fits.c_str(), 1), 0) << "a path of exactly 107 bytes fits";
    EXPECT_TRUE(IsSocket(root.Path(fits)));
}

}  // namespace
