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
        {"/tmp/gwAB", "relative/file", "relative/file"},
        {"/tmp/gwAB", "", ""},
        // Already below the root: never prefixed twice.
        {"/tmp/gwAB", "/tmp/gwAB/tmp/Corvane", "/tmp/gwAB/tmp/Corvane"},
        {"/tmp/gwAB", "/tmp/gwAB", "/tmp/gwAB"},
        // A sibling that only shares the leading characters is not below the root.
        {"/tmp/gwAB", "/tmp/gwABC/x", "/tmp/gwAB/tmp/gwABC/x"},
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

}  // namespace
