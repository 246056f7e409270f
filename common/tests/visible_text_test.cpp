/*
 * Checks that VisibleText writes unprintable bytes as \xNN and ends shortened text with dots.
 */
#include "common/visible_text.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ShowsEveryByteThatIsNotPrintable) {
    // The length 6 keeps the trailing null byte.
    EXPECT_EQ(gw::VisibleText(std::string("<,1,>\0", 6)), "<,1,>\\x00");
    EXPECT_EQ(gw::VisibleText("a\x01\x7f\xff\n z"), "a\\x01\\x7F\\xFF\\x0A z");
    EXPECT_EQ(gw::VisibleText("abcdef", 3), "abc...");
    EXPECT_EQ(gw::VisibleText(""), "");
}

}  // namespace
