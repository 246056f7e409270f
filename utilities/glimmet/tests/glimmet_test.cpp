// Glimmet's address table (Modicon register numbers to protocol addresses)
// and the value list of a write.
#include <gtest/gtest.h>

#include "utilities/glimmet/glimmet_tool.h"

namespace {

using gw::glimmet::ParseValues;
using gw::glimmet::WireAddress;

// Each row gives function code, start, count, whether the range is accepted and the expected
// address. The largest accepted start is 105536 for code 3: 105536 - 40001 = 65535, so count 1
// fits and count 2 does not. Start 105530 with count 10 would end at 65538 and is refused too.
TEST(GlimmetAddresses, ModiconNumbersToWireAddresses) {
    const struct {
        int32_t function, start, count;
        bool ok;
        int address;
    } cases[] = {
        {3, 40001, 2, true, 0},     {4, 30001, 1, true, 0},  {2, 10001, 1, true, 0},
        {1, 1, 1, true, 0},         {5, 1, 1, true, 0},      {15, 11, 8, true, 10},
        {6, 40101, 1, true, 100},   {16, 40001, 3, true, 0}, {3, 105536, 1, true, 65535},
        {6, 1, 1, false, 0},        {3, 40000, 1, false, 0}, {4, 30000, 1, false, 0},
        {2, 1, 1, false, 0},        {1, 0, 1, false, 0},     {3, 105536, 2, false, 0},
        {16, 105530, 10, false, 0}, {7, 40001, 1, false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an accepted row whose address was never set fails.
        int address = -1;
        EXPECT_EQ(WireAddress(c.function, c.start, c.count, &address), c.ok)
            << "fc " << c.function << " start " << c.start << " count " << c.count;
        // A refused row's 0 is a filler and is not compared.
        if (c.ok) {
            EXPECT_EQ(address, c.address) << "fc " << c.function << " start " << c.start;
        }
    }
}

TEST(GlimmetAddresses, WriteValues) {
    std::vector<long> values;
    ASSERT_TRUE(ParseValues("1A,ff,0", true, &values));
    EXPECT_EQ(values, (std::vector<long>{0x1A, 0xFF, 0}));
    // The vector still holds three values here, so expecting only 12 also proves that ParseValues
    // replaces old contents.
    ASSERT_TRUE(ParseValues("12", false, &values));
    EXPECT_EQ(values, (std::vector<long>{12}));
    // Empty pieces are refused wherever they stand, and "1A" fails only because it is read as
    // decimal.
    const struct {
        const char* text;
        bool hexadecimal;
    } refused[] = {{"", true}, {"1,,2", true}, {"1,", true}, {"x", true}, {"1A", false}};
    for (const auto& r : refused) {
        EXPECT_FALSE(ParseValues(r.text, r.hexadecimal, &values)) << r.text;
    }
}

}  // namespace
