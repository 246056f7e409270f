#include "common/root_path.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/atomic_file.h"
#include "common/config_reader.h"
#include "common/file_utils.h"
#include "common/log.h"
#include "common/run_command.h"
#include "common/unique_handle.h"
#include "tests/core/scratch_root.h"

namespace {

struct RootCase {
    const char* root;  // nullptr: GATEWAY_ROOT unset
    const char* path;
    const char* expected;
};

TEST(RootPath, PrefixesAbsolutePathsOnlyUnderARoot) {
    const RootCase cases[] = {
        {nullptr, "/tmp/Corvane", "/tmp/Corvane"},
        {"", "/tmp/Corvane", "/tmp/Corvane"},
        {"/", "/tmp/Corvane", "/tmp/Corvane"},
        {"/tmp/gwAB", "/tmp/Corvane", "/tmp/gwAB/tmp/Corvane"},
        {"/tmp/gwAB/", "/etc/logrotate.d/X", "/tmp/gwAB/etc/logrotate.d/X"},
        // A relative path would be taken from the working directory, inside
        // the tree or not: refused under a root, as it stands without one.
        {"/tmp/gwAB", "relative/file", ""},
        {"/tmp/gwAB", "../escape/T.db", ""},
        {nullptr, "relative/file", "relative/file"},
        {"/tmp/gwAB", "", ""},
        // Already below the root: never prefixed twice.
        {"/tmp/gwAB", "/tmp/gwAB/tmp/Corvane", "/tmp/gwAB/tmp/Corvane"},
        {"/tmp/gwAB", "/tmp/gwAB", "/tmp/gwAB"},
        // A sibling that only shares the leading characters is not below the root.
        {"/tmp/gwAB", "/tmp/gwABC/x", "/tmp/gwAB/tmp/gwABC/x"},
        // '..' could climb out of the root tree: refused under a root, the
        // board's own path without one. Names that only contain dots are
        // ordinary names.
        {"/tmp/gwAB", "/tmp/Log/../../../etc/x", ""},
        {"/tmp/gwAB", "/tmp/Log/..", ""},
        {"/tmp/gwAB", "/tmp/gwAB/../x", ""},
        {nullptr, "/tmp/Log/../x", "/tmp/Log/../x"},
        {"/tmp/gwAB", "/tmp/..Log/x../...", "/tmp/gwAB/tmp/..Log/x../..."},
    };
    for (const RootCase& c : cases) {
        if (c.root == nullptr) {
            unsetenv("GATEWAY_ROOT");
        } else {
            setenv("GATEWAY_ROOT", c.root, 1);
        }
        EXPECT_EQ(RootPath(c.path), c.expected)
            << "root " << (c.root ? c.root : "(unset)") << ", path " << c.path;
    }
    unsetenv("GATEWAY_ROOT");
}

TEST(RootPath, WhereLookedNamesTheRootOrTheBoard) {
    unsetenv("GATEWAY_ROOT");
    EXPECT_EQ(WhereLooked("/root/A/x.cfg"),
              "/root/A/x.cfg (the board's own path; GATEWAY_ROOT is not set)");
    setenv("GATEWAY_ROOT", "/tmp/gwAB/", 1);
    EXPECT_EQ(WhereLooked("/root/A/x.cfg"),
              "/tmp/gwAB/root/A/x.cfg (below GATEWAY_ROOT /tmp/gwAB)");
    unsetenv("GATEWAY_ROOT");
}

// Under a root, the common openers fail on a path the root refuses, each
// after the line that names it, and touch nothing: no file or directory where
// the path would lead from the working directory or through "..", no program
// run (the refused path is the empty name, which no call may take for a
// file of its own).
TEST(RootPath, RefusedPathsReachNoFileCallOrProgram) {
    gwtest::ScratchRoot root;
    ASSERT_FALSE(root.Dir().empty());
    // The working directory is a folder of the tree, so that a relative path
    // that got through would show up here.
    ASSERT_TRUE(root.MakeDirs("/cwd"));
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(root.Path("/cwd").c_str()), 0);
    // A program that would leave a mark if it ran, reached through "..".
    ASSERT_TRUE(root.Write("/bin/mark.sh", "#!/bin/sh\ntouch \"$GATEWAY_ROOT/ran\"\n", 0755));
    ASSERT_TRUE(root.Write("/etc/logrotate.d/Rotate", "/tmp/Log/x {\n    size 1\n}\n"));
    const struct {
        const char* what;
        const char* path;  // the refused path, named on standard error
        std::function<bool(const char*)> fails;
    } cases[] = {
        {"EchoToFile", "out.txt", [](const char* p) { return EchoToFile(p, "1") == -1; }},
        {"MakeDirectories", "made/below", [](const char* p) { return MakeDirectories(p) == -1; }},
        {"ReplaceFileAtomically", "/tmp/../../swapped",
         [](const char* p) { return !gw::ReplaceFileAtomically(RootPath(p), "x", 0600); }},
        {"CheckDirectoryExists", "/tmp/..",
         [](const char* p) { return CheckDirectoryExists(p) < 0; }},
        {"ConfigReader", "../cwd/x.cfg", [](const char* p) { return !gw::ConfigReader().Load(p); }},
        {"RunCommand", "/bin/../bin/mark.sh", [](const char* p) { return RunCommand({p}) == -1; }},
        {"RunCommandDetached", "/bin/../bin/mark.sh",
         [](const char* p) { return RunCommandDetached({p}) == -1; }},
        {"RunLogRotate", "/etc/../etc/logrotate.d/Rotate",
         [](const char* p) { return RunLogRotate(p) == -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.fails(c.path));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("Refused path '") + c.path + "'"), std::string::npos) << err;
    }
    // Nothing appeared in the working directory, above the tree or in it.
    const gw::UniqueDir cwd(opendir("."));
    ASSERT_TRUE(cwd);
    int entries = 0;
    while (const struct dirent* e = readdir(cwd.get()))
        entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    EXPECT_EQ(entries, 0);
    struct stat st;
    EXPECT_NE(stat((root.Dir() + "/../swapped").c_str(), &st), 0);
    EXPECT_FALSE(root.Exists("/ran"));
    EXPECT_FALSE(root.Exists("/var/lib/logrotate"));
    ASSERT_EQ(chdir(saved), 0);
}

}  // namespace
