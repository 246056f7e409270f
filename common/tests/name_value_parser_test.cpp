/*
 * Drives ParseContentFromConfig, which splits a configuration file into name and value slots held
 * by the caller. A test hands it the two arrays of a Slots, then checks the returned count, the
 * filled slots or the messages on standard error. The fixture clears GATEWAY_ROOT before a test
 * starts, so a root left in the environment can't redirect the fixture paths; the long line test
 * then sets up a root of its own.
 */
#include "common/name_value_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/scratch_root.h"

namespace {

using gwtest::ScratchRoot;

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Slots {
    // The arrays get n + 1 slots while count stays n, so a write one slot too far lands in owned
    // memory where it can be seen. The trailing () zeroes the slots, so one that was never filled
    // reads as an empty string.
    explicit Slots(int n)
        : count(n),
          names(new char[n + 1][kNameValueSlotSize]()),
          values(new char[n + 1][kNameValueSlotSize]()) {
        // One slot past the capacity holds a canary that must stay untouched.
        std::strcpy(names[n], "canary");
        std::strcpy(values[n], "canary");
    }
    // Copies the slots into strings so that a whole result compares with a single ==. A count of
    // -1 gives an empty list; n must not exceed count + 1, or the loop reads past the arrays.
    Pairs First(int n) const {
        Pairs pairs;
        for (int i = 0; i < n; ++i) {
            pairs.emplace_back(names[i], values[i]);
        }
        return pairs;
    }
    int count;
    std::unique_ptr<char[][kNameValueSlotSize]> names;
    std::unique_ptr<char[][kNameValueSlotSize]> values;
};

std::string Fixture(const char* name) {
    return std::string(GW_COMMON_FIXTURES) + "/" + name;
}

class ParseContentFromConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("GATEWAY_ROOT"); }
};

TEST_F(ParseContentFromConfigTest, ReadsTheFixtureFiles) {
    struct Case {
        const char* file;
        Pairs expected;
    };
    // The expected pairs carry the rules: a value may itself contain '=', and an entry with an
    // empty name or an empty value still counts as a pair.
    const Case cases[] = {
        {"basic.txt",
         {{"DatabaseName", "/velm/disk/AppData/K718/Corvane/Db/AIO.db"},
          {"TableName", "AIOTable"},
          {"SiteID", "TEXT"},
          {"Read Time", "TEXT"},
          {"EmptyValue", ""},
          {"", "NoName"},
          {"Expr", "a=b = c"},
          {"Last", "no newline"}}},
        // A carriage return before the line end stays in the value.
        {"crlf.txt", {{"DatabaseName", "/velm/x.db\r"}, {"TableName", "T\r"}}},
        {"comments_only.txt", {}},
        {"empty.txt", {}},
    };
    for (const Case& c : cases) {
        Slots slots(200);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int n = ParseContentFromConfig(slots.names.get(), slots.values.get(),
                                             Fixture(c.file).c_str(), slots.count);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Asserted rather than expected because First(n) below trusts n as its bound.
        ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.file;
        EXPECT_EQ(slots.First(n), c.expected) << c.file;
        EXPECT_NE(err.find("Returning Success from function ParseContentFromConfig"),
                  std::string::npos);
    }
}

TEST_F(ParseContentFromConfigTest, ALongLineIsReadInPiecesOf499) {
    ScratchRoot root;
    const std::string name = "Long";
    const std::string tail = "Second=piece";
    // 499 characters fill the first piece exactly; the rest is a line of its own.
    std::string first = name + " = " + std::string(499 - name.size() - 3, 'v');
    ASSERT_EQ(first.size(), 499u);
    // Nothing separates first and tail, so the file's first line has 499 + 12 = 511 characters. It
    // yields two pairs, and "Next" makes the third.
    ASSERT_TRUE(root.Write("/cfg/long.txt", first + tail + "\nNext = 1\n"));
    Slots slots(10);
    testing::internal::CaptureStderr();
    const int n =
        ParseContentFromConfig(slots.names.get(), slots.values.get(), "/cfg/long.txt", slots.count);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(n, 3);
    EXPECT_EQ(slots.First(3),
              (Pairs{{"Long", std::string(499 - 7, 'v')}, {"Second", "piece"}, {"Next", "1"}}));
}

TEST_F(ParseContentFromConfigTest, StopsAtTheCallersCapacity) {
    Slots slots(3);
    testing::internal::CaptureStderr();
    const int n = ParseContentFromConfig(slots.names.get(), slots.values.get(),
                                         Fixture("basic.txt").c_str(), slots.count);
    const std::string err = testing::internal::GetCapturedStderr();
    // The fixture holds eight pairs. Running out of slots is no failure: the result is the number
    // stored, not -1.
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(slots.names[3], "canary");
    EXPECT_STREQ(slots.values[3], "canary");
    EXPECT_NE(err.find("only the first 3 are read"), std::string::npos) << err;
}

TEST_F(ParseContentFromConfigTest, FailsOnMissingArraysAndUnreadableFiles) {
    Slots slots(2);
    testing::internal::CaptureStderr();
    // Each call has one bad argument and good ones otherwise, so its -1 can only come from that
    // argument. One capture collects the messages of all three.
    EXPECT_EQ(ParseContentFromConfig(nullptr, slots.values.get(), Fixture("basic.txt").c_str(), 2),
              -1);
    EXPECT_EQ(ParseContentFromConfig(slots.names.get(), nullptr, Fixture("basic.txt").c_str(), 2),
              -1);
    EXPECT_EQ(ParseContentFromConfig(slots.names.get(), slots.values.get(), "/gw/missing.txt", 2),
              -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The string names contains a NULL value"), std::string::npos);
    EXPECT_NE(err.find("The string values contains a NULL value"), std::string::npos);
    EXPECT_NE(err.find("Unable to open the configuration file '/gw/missing.txt'"),
              std::string::npos);
}

}  // namespace
