// The request text: what the writers write is read back; a field is a number
// only when it is written whole as one.
#include "records/request_text.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

TEST(RequestText, NumbersStopAtTheFirstFieldThatIsNotAWholeNumber) {
    using V = std::vector<int32_t>;
    const struct {
        const char* payload;
        V numbers;
    } cases[] = {
        {"<,14,5,1,1,>", V{14, 5, 1, 1}},
        {"<,13, 7 ,1,>", V{13}},  // a blank is no part of a number
        {"<,13,-3,1,>", V{13, -3, 1}},
        {"<,13,7x,1,>", V{13}},
        {"<,13,,1,>", V{13}},
        {"<,13,1.5,1,>", V{13}},
        {"<,13,99999999999,1,>", V{13}},
        {"<,14,1,2,3,4,5,6,>", V{14, 1, 2, 3}},
        {"<", V{}},
        {"", V{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RequestNumbers(c.payload, 4), c.numbers) << c.payload;
    }
}

TEST(RequestText, WhatTheWritersWriteIsReadBackWhole) {
    const struct {
        std::initializer_list<int64_t> numbers;
        const char* text;
    } cases[] = {
        {{1, 1}, "<,1,1,>"},
        {{12, 7, 1}, "<,12,7,1,>"},
        {{13, 7, 1}, "<,13,7,1,>"},
        {{14, 3, 2, 1}, "<,14,3,2,1,>"},
        {{15, 2000}, "<,15,2000,>"},
        {{3, 2, -1}, "<,3,2,-1,>"},
        {{0, 1, INT32_MAX}, "<,0,1,2147483647,>"},
    };
    for (const auto& c : cases) {
        const std::string text = WriteRequestText(c.numbers);
        EXPECT_EQ(text, c.text);
        const RequestText read = ReadRequestText(text, 8);
        EXPECT_EQ(read.numbers, std::vector<int32_t>(c.numbers.begin(), c.numbers.end())) << text;
        EXPECT_TRUE(read.closed) << text;
    }
    EXPECT_EQ(WriteRequestText({12, 7, 1}).size(), 10u);
    // Read up to a NUL a sender counts in the length.
    EXPECT_EQ(RequestNumbers(std::string("<,2,31,>\0<,9,", 13), 4), (std::vector<int32_t>{2, 31}));
}

// Each text is refused whole (no number) or read up to where it goes wrong,
// and never counts as closed.
TEST(RequestText, MalformedTextsAreRefused) {
    using V = std::vector<int32_t>;
    const struct {
        std::string payload;
        V numbers;
    } cases[] = {
        {"1,7", V{}},      // no start mark
        {"x,1,2,>", V{}},  // another start mark
        {"<<,1,2,>", V{}},
        {" <,1,2,>", V{}},
        {"<,1,7", V{1}},  // the last number has no "," after it
        {"<,1,x,>", V{1}},
        {"<,99999999999,7,>", V{}},  // beyond 32 bits
        {"<,-2147483649,7,>", V{}},
        {"<,+,7,>", V{}},
        {"<,0x10,7,>", V{}},
        {"<, 1,7,>", V{}},
        {"<,1 ,7,>", V{}},
        {"<,\t1,7,>", V{}},
        {"<,1e3,7,>", V{}},
        {std::string("<,1\0,7,>", 8), V{}},  // cut at the NUL: "<,1"
        {"<,1,2,>,", V{1, 2}},               // something after the end mark
        {"<,1,2,]", V{1, 2}},
        {"<,1,2,", V{1, 2}},
    };
    for (const auto& c : cases) {
        const RequestText read = ReadRequestText(c.payload, 8);
        EXPECT_EQ(read.numbers, c.numbers) << c.payload;
        EXPECT_FALSE(read.closed) << c.payload;
    }
}

TEST(RequestText, TheLimitEndsTheNumbersAndTheEndMarkClosesThem) {
    RequestText read = ReadRequestText("<,0,2,17,>", 3);
    EXPECT_EQ(read.numbers, (std::vector<int32_t>{0, 2, 17}));
    EXPECT_TRUE(read.closed);
    read = ReadRequestText("<,0,x,17,>", 3);
    EXPECT_EQ(read.numbers, (std::vector<int32_t>{0}));
    EXPECT_FALSE(read.closed);
    read = ReadRequestText("<,2,1,5,>", 2);
    EXPECT_EQ(read.numbers, (std::vector<int32_t>{2, 1}));
    EXPECT_FALSE(read.closed);  // more numbers follow
    EXPECT_EQ(RequestNumbers("<,2,1,5,>", 3), (std::vector<int32_t>{2, 1, 5}));
    EXPECT_EQ(RequestNumbers("<,1,7,>", 2), (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(ReadRequestText("<,2,1,5,>", 0).numbers, std::vector<int32_t>{});
}

}  // namespace
}  // namespace gw::records
