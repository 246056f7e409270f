/*
 * Checks ConfigReader on small settings files written below a scratch root: which kinds each
 * getter accepts, how paths and load errors are treated, and how keys not found are gathered. A
 * getter returns whether it found the key and is expected to leave the caller's variable alone
 * otherwise, so the tests preset a marker value and look for it afterwards. The fixture's tests
 * share one text, loaded afresh for each, while the others write their own. Failed lookups also
 * fill MissingKeys, which ReportMissingKeys prints as one line and a new Load empties.
 */
#include "common/config_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/config_checks.h"
#include "tests/core/scratch_root.h"

namespace {

using gw::ConfigReader;
using gwtest::ScratchRoot;

// A path as on the board; the scratch root's Path() turns it into the real place on disk.
constexpr const char* kFile = "/root/TestAppComponent/etc/Config/Test.cfg";

// Values of every kind the daemons' files hold, and the typing errors they
// must not mistake for a number. Numbers inside texts, comments and arrays
// stay as they are written.
constexpr const char* kSettings =
    "Count = 42;\n"
    "Negative = -7; Lowest = -2147483648; Highest = 2147483647;\n"
    "Quoted = \"42\";\n"
    "Real = 4.0; Exponent = 1e3;\n"
    "Huge = 3000000000; HugeNegative = -3000000000; Beyond64 = 99999999999999999999;\n"
    "Wide = 5L; WideHuge = 3000000000L;\n"
    "Hex = 0x10;\n"
    "Topic-2 = 7;\n"
    "Flag = true;\n"
    "Text = \"abcdef\";\n"
    "NumberText = \"3000000000 \\\" 3000000000\"; # 3000000000\n"
    "/* 3000000000 */ Array = [1, 3000000000];\n";

// Writes kSettings and loads it before each test. The asserts in SetUp keep a test's body from
// running on a reader that holds nothing.
class ConfigReaderSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.Write(kFile, kSettings));
        ASSERT_TRUE(f.Load(kFile));
    }
    ScratchRoot root_;
    ConfigReader f;
};

// The value must fit in 32 bits, whatever its suffix: 5L gives 5, while 3000000000 and 3000000000L
// exceed 2147483647 and are not found. Nothing is converted, so "42", 4.0 and true are no
// integers, but 0x10 is one and gives 16.
TEST_F(ConfigReaderSettings, IntegersAreFoundOnlyWhenWrittenAsIntegersThatFit) {
    const struct {
        const char* key;
        bool found;
        int32_t value;
    } cases[] = {
        {"Count", true, 42},          {"Negative", true, -7}, {"Lowest", true, INT32_MIN},
        {"Highest", true, INT32_MAX}, {"Wide", true, 5},      {"Hex", true, 16},
        {"Topic-2", true, 7},         {"Quoted", false, 0},   {"Real", false, 0},
        {"Exponent", false, 0},       {"Huge", false, 0},     {"HugeNegative", false, 0},
        {"Beyond64", false, 0},       {"WideHuge", false, 0}, {"Flag", false, 0},
        {"Text", false, 0},           {"Missing", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 123456;  // a key not found leaves it as it was
        EXPECT_EQ(f.Int(c.key, &value), c.found) << c.key;
        EXPECT_EQ(value, c.found ? c.value : 123456) << c.key;
    }
}

TEST_F(ConfigReaderSettings, RealsTakeIntegersOnlyWhenAskedTo) {
    const struct {
        const char* key;
        // Passed as Real's third argument: Count is not found with false and gives 42.0 with true.
        // Texts and booleans are refused even with true.
        bool integers;
        bool found;
        double value;
    } cases[] = {
        {"Real", false, true, 4.0},  {"Exponent", false, true, 1000.0}, {"Count", false, false, 0},
        {"Count", true, true, 42.0}, {"Negative", true, true, -7.0},    {"Quoted", true, false, 0},
        {"Flag", true, false, 0},    {"Missing", true, false, 0},
    };
    for (const auto& c : cases) {
        double value = 0.5;  // a key not found leaves it as it was
        EXPECT_EQ(f.Real(c.key, &value, c.integers), c.found) << c.key;
        // Exact comparison works here because all these values, 0.5 included, have an exact binary
        // form.
        EXPECT_EQ(value, c.found ? c.value : 0.5) << c.key;
    }
}

// A limit equal to the length cuts nothing: "abcdef" with 6 stays whole, with 3 becomes "abc", and
// with 0 is found but empty, both marked as cut. The digits and the escaped quote in NumberText
// come through unchanged.
TEST_F(ConfigReaderSettings, TextsAreCutToTheFieldAndOtherKindsAreNotTexts) {
    const struct {
        const char* key;
        size_t max_chars;
        bool found;
        const char* value;
        bool cut;
    } cases[] = {
        {"Text", ConfigReader::kWhole, true, "abcdef", false},
        {"Text", 6, true, "abcdef", false},
        {"Text", 3, true, "abc", true},
        {"Text", 0, true, "", true},
        {"NumberText", ConfigReader::kWhole, true, "3000000000 \" 3000000000", false},
        {"Count", ConfigReader::kWhole, false, "unchanged", false},
        {"Missing", ConfigReader::kWhole, false, "unchanged", false},
    };
    for (const auto& c : cases) {
        std::string value = "unchanged";
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // check below.
        bool cut = !c.cut;
        EXPECT_EQ(f.String(c.key, &value, c.max_chars, &cut), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key << " " << c.max_chars;
        // For a key not found, the test demands nothing of the cut flag.
        if (c.found) {
            EXPECT_EQ(cut, c.cut) << c.key << " " << c.max_chars;
        }
    }
    bool flag = false;
    EXPECT_TRUE(f.Bool("Flag", &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(f.Bool("Count", &flag));
}

TEST(ConfigReader, BoardPathsTakeTheRootOnce) {
    ScratchRoot root;
    ASSERT_TRUE(root.Write(kFile, "Count = 1;\n"));
    // Both spellings must open the same file; a root put in front of the second one again would
    // name a file that does not exist. Path() returns the text given to Load, not the rooted form.
    for (const std::string& path : {std::string(kFile), root.Path(kFile)}) {
        ConfigReader f;
        int32_t count = 0;
        EXPECT_TRUE(f.Load(path)) << path;
        EXPECT_TRUE(f.Int("Count", &count)) << path;
        EXPECT_EQ(f.Path(), path);
    }
}

TEST(ConfigReader, FailuresPrintFileLineAndTextAndFindNothing) {
    ScratchRoot root;
    ASSERT_TRUE(root.Write(kFile, "Count = 1;\nBroken = = 2;\n"));
    ASSERT_TRUE(root.MakeDirs("/root/Dir.cfg"));
    const struct {
        const char* path;
        std::string line;
    } cases[] = {
        {kFile, root.Path(kFile) + ":2 - syntax error\n"},
        {"/root/Missing.cfg", root.Path("/root/Missing.cfg") + ":0 - file I/O error\n"},
        {"/root/Dir.cfg", root.Path("/root/Dir.cfg") + ":0 - file I/O error\n"},
    };
    for (const auto& c : cases) {
        ConfigReader f;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(f.Load(c.path)) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(f.Loaded());
        int32_t count = 0;
        EXPECT_FALSE(f.Int("Count", &count)) << c.path;
    }
}

// Every key asked for and not found (or of another kind) is listed once, in
// the order first asked; the one line names them with the file, leaving the
// optional ones out; a file that could not be read lists no key.
TEST_F(ConfigReaderSettings, MissingKeysAreListedOnceAndNamedWithTheFile) {
    int32_t number = 0;
    std::string text;
    EXPECT_TRUE(f.Int("Count", &number));
    EXPECT_FALSE(f.Int("Absent", &number));
    EXPECT_FALSE(f.String("Count", &text));  // an integer is not a text
    EXPECT_FALSE(f.Int("Absent", &number));
    EXPECT_FALSE(f.Int("Optional", &number));
    // Count is listed although Int found it, because the String call asked for another kind. The
    // second request for Absent adds nothing.
    EXPECT_EQ(f.MissingKeys(), (std::vector<std::string>{"Absent", "Count", "Optional"}));
    testing::internal::CaptureStdout();
    // Optional is left out of the printed line only; it stays in MissingKeys.
    gw::ReportMissingKeys("Test", f, "", {"Optional"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Test: " + root_.Path(kFile) + " (below GATEWAY_ROOT " + root_.Dir() +
                  ") has no Absent, Count; those settings stay empty or 0\n");

    ConfigReader unread;
    // Captured just to keep the load error out of the test's output; its wording is checked in the
    // test above.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unread.Load("/root/Missing.cfg"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(unread.Int("Count", &number));
    EXPECT_TRUE(unread.MissingKeys().empty());
    // Loading again starts a new list.
    EXPECT_TRUE(f.Load(kFile));
    // The list held three keys before this second Load, so an empty one shows that loading cleared
    // it.
    EXPECT_TRUE(f.MissingKeys().empty());
}

}  // namespace
