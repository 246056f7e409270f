/*
 * Starts real programs through RunCommand, RunCommandCapture and RunCommandDetached and checks
 * what comes back: status, output, arguments, environment and signal handling. Absolute program
 * paths are resolved below GATEWAY_ROOT, so the scripts are written into a ScratchRoot and leave
 * their results there as files. The last test covers MakeDirectories, which resolves its path the
 * same way.
 */
#include "common/run_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/core/scratch_root.h"
#include "tests/core/wait.h"

namespace {

using gwtest::ScratchRoot;

TEST(RunCommand, ReturnsTheProgramsExitStatus) {
    EXPECT_EQ(RunCommand({"true"}), 0);
    EXPECT_EQ(RunCommand({"false"}), 1);
    EXPECT_EQ(RunCommand({"sh", "-c", "exit 42"}), 42);
    // Death by a signal is reported the way a shell does it, as 128 plus the signal number: 128 +
    // 9 = 137 for SIGKILL.
    EXPECT_EQ(RunCommand({"sh", "-c", "kill -KILL $$"}), 128 + SIGKILL);
}

// A shell would report a missing program as status 127. Here it is -1, which no exit status can
// equal, so a failed start can't be mistaken for the program's own result.
TEST(RunCommand, FailsToStartMissingPrograms) {
    EXPECT_EQ(RunCommand({}), -1);
    EXPECT_EQ(RunCommand({"gw-no-such-program"}), -1);
    EXPECT_EQ(RunCommand({"/gw/no/such/program"}), -1);
}

TEST(RunCommand, PassesArgumentsUntouchedAndFindsAbsoluteProgramsUnderTheRoot) {
    ScratchRoot root;
    ASSERT_TRUE(
        root.Write("/bin/record.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$GATEWAY_ROOT/args\"\n"));
    // The script is executed by its path, not handed to a shell as an argument, so it needs the
    // execute bit.
    ASSERT_EQ(chmod(root.Path("/bin/record.sh").c_str(), 0755), 0);

    EXPECT_EQ(RunCommand({"/bin/record.sh", "a b", "c;d", "$(touch x)", "\"q\""}), 0);
    // The script ends each argument with "|", which makes the boundaries visible. A shell in
    // between would have split the line at ";" and replaced $(touch x) by its output.
    EXPECT_EQ(root.Read("/args"), "a b|c;d|$(touch x)|\"q\"|");
    EXPECT_FALSE(root.Exists("/x"));
}

TEST(RunCommand, ChildDoesNotInheritTheDaemonsBlockedSignals) {
    // The daemons block SIGTERM for their signal thread; a child must still die of it.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A blocked signal stays blocked across fork and exec. If the child kept this mask, the
    // SIGTERM would remain pending, the shell would reach "exit 0" and rc would be 0 instead of
    // 143.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    const int rc = RunCommand({"sh", "-c", "kill -TERM $$; exit 0"});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(rc, 128 + SIGTERM);
}

TEST(RunCommand, CapturesStandardOutput) {
    std::string out;
    // A nonzero status does not discard the output: both reach the caller.
    EXPECT_EQ(RunCommandCapture({"sh", "-c", "echo one; echo two; exit 3"}, &out), 3);
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(RunCommandCapture({"gw-no-such-program"}, &out), -1);
}

// Entries for the child alone: it sees them in place of this process's own,
// which stay as they were.
TEST(RunCommand, CaptureGivesTheChildItsOwnEnvironmentEntries) {
    // Covers the three possible cases: a variable passed through unchanged, one overridden by an
    // entry, and one that exists in the child only.
    setenv("GW_RUN_TEST_KEPT", "kept", 1);
    setenv("GW_RUN_TEST_REPLACED", "mine", 1);
    std::string out;
    EXPECT_EQ(
        RunCommandCapture({"sh", "-c",
                           "printf '%s %s %s' \"$GW_RUN_TEST_KEPT\" "
                           "\"$GW_RUN_TEST_REPLACED\" \"$GW_RUN_TEST_NEW\""},
                          &out, {{"GW_RUN_TEST_REPLACED", "child's"}, {"GW_RUN_TEST_NEW", "/p"}}),
        0);
    EXPECT_EQ(out, "kept child's /p");
    EXPECT_STREQ(getenv("GW_RUN_TEST_REPLACED"), "mine");
    EXPECT_EQ(getenv("GW_RUN_TEST_NEW"), nullptr);
    EXPECT_EQ(RunCommandCapture({"gw-no-such-program"}, &out, {{"A", "b"}}), -1);
    unsetenv("GW_RUN_TEST_KEPT");
    unsetenv("GW_RUN_TEST_REPLACED");
}

TEST(RunCommandDetached, ReturnsWhileTheProgramRunsAndReapsItWhenItEnds) {
    ScratchRoot root;
    // The program goes on after the call returned; its output goes nowhere.
    ASSERT_TRUE(
        root.Write("/bin/slow.sh",
                   "#!/bin/sh\necho noise; echo noise >&2\necho $$ > \"$GATEWAY_ROOT/pid\"\n"
                   "while [ ! -e \"$GATEWAY_ROOT/go\" ]; do sleep 0.05; done\n"
                   "printf '%s|' \"$@\" > \"$GATEWAY_ROOT/args\"\n"));
    ASSERT_EQ(chmod(root.Path("/bin/slow.sh").c_str(), 0755), 0);
    ASSERT_EQ(RunCommandDetached({"/bin/slow.sh", "a b", "2"}), 0);
    // Waits for the newline, not just for the file: the redirection creates it empty before echo
    // writes, and std::stol throws on an empty text.
    ASSERT_TRUE(
        gwtest::WaitUntil([&] { return root.Read("/pid").find('\n') != std::string::npos; }));
    EXPECT_FALSE(root.Exists("/args")) << "the call waited for the program";
    // kill with signal 0 only probes for the process. A zombie still counts as existing, so ESRCH
    // for this pid is proof that it has been reaped.
    const pid_t pid = static_cast<pid_t>(std::stol(root.Read("/pid")));
    // Releases the script from its loop. It can't write its arguments before this file exists,
    // which is what gives the check above its meaning.
    ASSERT_TRUE(root.Write("/go", ""));
    ASSERT_TRUE(gwtest::WaitUntil([&] { return root.Exists("/args"); }));
    EXPECT_EQ(root.Read("/args"), "a b|2|");
    // Reaped: the process is gone, not left as a zombie.
    EXPECT_TRUE(gwtest::WaitUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }));

    EXPECT_EQ(RunCommandDetached({"/gw/no/such/program"}), -1);
    EXPECT_EQ(RunCommandDetached({}), -1);
}

TEST(MakeDirectories, CreatesEveryLevelUnderTheRoot) {
    ScratchRoot root;
    ASSERT_EQ(MakeDirectories("/tmp/Log/CorvaneApp"), 0);
    struct stat st;
    ASSERT_EQ(stat(root.Path("/tmp/Log/CorvaneApp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(MakeDirectories("/tmp/Log/CorvaneApp/"), 0) << "an existing path is fine";

    ASSERT_TRUE(root.Write("/tmp/file", "x"));
    // Cleared so that the ENOTDIR below must come from this call. An existing path is a success
    // only when it is a directory.
    errno = 0;
    EXPECT_EQ(MakeDirectories("/tmp/file"), -1);
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(MakeDirectories("/tmp/file/below"), -1);
}

}  // namespace
