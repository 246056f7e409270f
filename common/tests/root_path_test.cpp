#include "common/root_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
