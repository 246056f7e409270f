// Register value conversion of one register block through a meter's maps.
#include "forwarding/register_maps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace gw::fwd {
namespace {

// Registers 100 to 109 of one meter.
const char* const kBlock = "0000-4120-0000-0000-00FA-0001-FFFF-8000-0001-2345";

RS485PortConfig OneMap(int line, int meter, int32_t select, int32_t count, int32_t type) {
    RS485PortConfig ports;
    RS485LineConfig& config = ports[line - 1];
    config.i32_NoOfMetersPerLine = meter + 1;
    config.NumOfRegisterMapsPerMeter[meter] = 1;
    config.Maps[meter][0] = RegisterMap{"V", select, count, type};
    return ports;
}

ConversionSettings Settings() {
    ConversionSettings settings;
    settings.BoolTrue = "on";
    settings.BoolFalse = "off";
    return settings;
}

struct Case {
    int32_t select;
    int32_t count;
    int32_t type;
    const char* block;
    const char* value;
};

TEST(RegisterBlockConversion, DataTypesOfTheBlock) {
    const Case cases[] = {
        {101, 2, 1, kBlock, "10.0000"},  // 0x41200000
        {101, 2, 2, kBlock, "0.0000"},   // 0x00004120: below 0.0625
        {104, 2, 3, kBlock, "250,1"},
        {104, 2, 0, kBlock, "00FA,0001"},
        {106, 1, 5, kBlock, "-1"},
        {106, 1, 3, kBlock, "65535"},
        {107, 2, 9, kBlock, "-2147483647"},
        {108, 2, 9, kBlock, "74565"},
        {107, 2, 10, kBlock, "98304"},  // the low word's top bit stays out of the high word
        {107, 2, 7, kBlock, "2147483649"},
        {107, 2, 8, kBlock, "98304"},
        {100, 1, 4, "1234", "13330"},
        {100, 1, 6, "00FF", "-256"},
        {100, 1, 11, "0000", "off"},
        {100, 1, 11, "0001", "on"},
        {100, 1, 11, "0100", "on"},            // the whole register decides
        {100, 0, 3, kBlock, ""},               // no registers: an empty value
        {103, 3, 1, kBlock, "0.0000,0.0000"},  // odd count takes the register after
        {109, 2, 3, kBlock, ""},  // reaches past the block: empty, never another block's words
        {100, 1, 0, "00FA\n", "00FA"},  // line ends are not part of a register word
        {100, 2, 7, "ERR-0001", ""},    // a register that failed to read is no number
        {100, 1, 3, "ERR", ""},
        {100, 1, 0, "ERR", "ERR"},  // the hexadecimal text form shows the mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.select) + " type " + std::to_string(c.type));
        const std::string block = c.block;
        const int32_t block_count =
            1 + static_cast<int32_t>(std::count(block.begin(), block.end(), '-'));
        auto values = ConvertRegisterBlock(OneMap(1, 0, c.select, c.count, c.type), Settings(), 0,
                                           1, 100, block_count, c.block);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_TRUE(values[0].supported);
        EXPECT_EQ(values[0].key, "V");
        EXPECT_EQ(values[0].value, c.value);
    }
}

TEST(RegisterBlockConversion, MembershipLineAndMeterBounds) {
    // Just past the block's last register: not this block's map.
    EXPECT_TRUE(
        ConvertRegisterBlock(OneMap(1, 0, 110, 1, 3), Settings(), 0, 1, 100, 10, kBlock).empty());
    EXPECT_TRUE(
        ConvertRegisterBlock(OneMap(1, 0, 99, 1, 3), Settings(), 0, 1, 100, 10, kBlock).empty());
    // The maps of line 2 are found only with line 2; other lines convert nothing.
    RS485PortConfig line2 = OneMap(2, 4, 100, 1, 3);
    EXPECT_EQ(ConvertRegisterBlock(line2, Settings(), 4, 2, 100, 10, kBlock).size(), 1u);
    EXPECT_TRUE(ConvertRegisterBlock(line2, Settings(), 4, 1, 100, 10, kBlock).empty());
    EXPECT_TRUE(ConvertRegisterBlock(line2, Settings(), 4, 3, 100, 10, kBlock).empty());
    EXPECT_TRUE(ConvertRegisterBlock(line2, Settings(), 100, 2, 100, 10, kBlock).empty());
    EXPECT_TRUE(ConvertRegisterBlock(line2, Settings(), -1, 2, 100, 10, kBlock).empty());
}

TEST(RegisterBlockConversion, UnsupportedTypeAndCsvText) {
    RS485PortConfig ports;
    ports[0].i32_NoOfMetersPerLine = 1;
    ports[0].NumOfRegisterMapsPerMeter[0] = 3;
    ports[0].Maps[0][0] = RegisterMap{"A", 100, 1, 3};
    ports[0].Maps[0][1] = RegisterMap{"B", 101, 1, 42};
    ports[0].Maps[0][2] = RegisterMap{"C", 104, 1, 3};
    auto values = ConvertRegisterBlock(ports, Settings(), 0, 1, 100, 10, kBlock);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FALSE(values[1].supported);
    EXPECT_TRUE(values[2].meter_last);
    // The CSV form keeps a "," after every map, the unsupported one included.
    EXPECT_EQ(RegisterBlockCsv(values, false), "0,,250,");
    EXPECT_EQ(RegisterBlockCsv(values, true), "0,\n,\n250,\n");
}

}  // namespace
}  // namespace gw::fwd
