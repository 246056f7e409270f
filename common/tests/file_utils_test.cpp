/*
 * Checks two file helpers under a scratch root: one tells directories, files and missing paths
 * apart by return code, the other overwrites a file's content.
 */
#include "common/file_utils.h"

#include <gtest/gtest.h>

#include "tests/core/scratch_root.h"

namespace {

using gwtest::ScratchRoot;

TEST(CheckDirectoryExists, TellsDirectoriesFilesAndMissingPathsApart) {
    ScratchRoot root;
    ASSERT_TRUE(root.Write("/velm/disk/file.txt", "x"));
    EXPECT_EQ(CheckDirectoryExists("/velm/disk"), 1);
    EXPECT_EQ(CheckDirectoryExists("/velm/disk/file.txt"), -2);
    EXPECT_EQ(CheckDirectoryExists("/velm/missing"), -1);
}

TEST(EchoToFile, ReplacesTheContentLikeAShellRedirection) {
    ScratchRoot root;
    // The old text is longer than the new, so a write without truncation would leave its tail.
    ASSERT_TRUE(root.Write("/sys/class/gpio/gpio40/direction", "in and more old text\n"));
    EXPECT_EQ(EchoToFile("/sys/class/gpio/gpio40/direction", "out"), 0);
    EXPECT_EQ(root.Read("/sys/class/gpio/gpio40/direction"), "out\n");
    EXPECT_EQ(EchoToFile("/sys/class/gpio/gpio99/value", "1"), -1);
}

}  // namespace
