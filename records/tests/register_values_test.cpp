// The twelve register value types on a table of register words, with the
// results the board (32-bit) and the build machine (64-bit) must both give.
#include "records/register_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace gw::records;

namespace {

// Checks how one or two 16-bit register words become text or numbers, for the type codes 0 to 11.
// One table drives FormatRegisterValue, and the later tests call the word combiners, the float
// decoder and the register counts directly. Expected results are exact, including the decoder's
// departures from IEEE 754: magnitudes below 0.0625 become zero and NaN becomes infinity. This
// helper copies the bits of a float with memcpy, which gives the word without breaking aliasing
// rules.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// r0 and r1 are the registers in the order they are passed. first_byte decides the text for code
// 11 only: the row with r0 0x0100 and first byte 0 gives "0".
struct FormatCase {
    int32_t type;
    uint16_t r0, r1;
    int32_t count;
    uint8_t first_byte;
    const char* text;
};

}  // namespace

// Hexadecimal text drops leading zeros from the first word only, so 0x0001 and 0x00A0 give
// "100A0". Codes 1 and 2 read the same float with opposite word order: 0x41480000 is 12.5. Code 4
// swaps the bytes first, so 0x3412 becomes 0x1234, which is 4660.
TEST(RegisterValues, TextFormOfEveryCode) {
    const uint32_t f123 = FloatBits(123.456f);
    // One less in the bit pattern of a positive float is the next smaller float, so this is the
    // largest value that must still read as zero.
    const uint32_t just_below = FloatBits(0.0625f) - 1;
    const FormatCase cases[] = {
        {0, 0x00AB, 0, 1, 0, "AB"},
        {0, 0x0001, 0x00A0, 2, 0, "100A0"},
        {0, 0xFFFF, 0xFFFF, 2, 0, "FFFFFFFF"},
        {1, 0x4148, 0x0000, 2, 0, "12.5000"},
        {2, 0x0000, 0x4148, 2, 0, "12.5000"},
        {1, uint16_t(f123 >> 16), uint16_t(f123 & 0xFFFF), 2, 0, "123.4560"},
        {2, uint16_t(f123 & 0xFFFF), uint16_t(f123 >> 16), 2, 0, "123.4560"},
        {1, 0x3D80, 0x0000, 2, 0, "0.0625"},  // exactly 2^-4: kept
        {1, uint16_t(just_below >> 16), uint16_t(just_below & 0xFFFF), 2, 0, "0.0000"},
        {1, 0xBD7F, 0xFFFF, 2, 0, "0.0000"},  // negative, below the dead band: no minus sign
        {1, 0xBF80, 0x0000, 2, 0, "-1.0000"},
        {1, 0x8000, 0x0000, 2, 0, "0.0000"},  // negative zero
        {1, 0x0000, 0x0001, 2, 0, "0.0000"},  // subnormal
        {1, 0x7F80, 0x0000, 2, 0, "inf"},
        {1, 0xFF80, 0x0000, 2, 0, "-inf"},
        {1, 0x7FC0, 0x0000, 2, 0, "inf"},   // quiet NaN
        {1, 0xFFC0, 0x0001, 2, 0, "-inf"},  // NaN with the sign bit
        {3, 0xFFFF, 0, 1, 0, "65535"},
        {3, 0x0000, 0, 1, 0, "0"},
        {4, 0x3412, 0, 1, 0, "4660"},
        {5, 0xFFFF, 0, 1, 0, "-1"},
        {5, 0x8000, 0, 1, 0, "-32768"},
        {5, 0x7FFF, 0, 1, 0, "32767"},
        {6, 0x00FF, 0, 1, 0, "-256"},
        {6, 0xFF7F, 0, 1, 0, "32767"},
        {7, 0x0001, 0x0000, 2, 0, "65536"},
        {7, 0xFFFF, 0xFFFF, 2, 0, "4294967295"},
        {8, 0x0001, 0x0000, 2, 0, "1"},
        {8, 0x0000, 0x8000, 2, 0, "2147483648"},
        {9, 0xFFFF, 0xFFFE, 2, 0, "-2"},
        {9, 0x8000, 0x0000, 2, 0, "-2147483648"},
        {9, 0x7FFF, 0xFFFF, 2, 0, "2147483647"},
        {10, 0xFFFE, 0xFFFF, 2, 0, "-2"},
        {10, 0x0000, 0x8000, 2, 0, "-2147483648"},
        {11, 0, 0, 1, 1, "1"},
        {11, 0, 0, 1, 0, "0"},
        {11, 0x0100, 0, 1, 0x00, "0"},  // register read: low byte zero
        {11, 0, 0, 1, 0x80, "1"},
    };
    for (const FormatCase& c : cases) {
        const uint16_t regs[2] = {c.r0, c.r1};
        std::string out = "unchanged";
        EXPECT_TRUE(FormatRegisterValue(c.type, regs, c.count, c.first_byte, out))
            << "type " << c.type << " r0 " << c.r0 << " r1 " << c.r1;
        EXPECT_EQ(out, c.text) << "type " << c.type << " r0 " << c.r0 << " r1 " << c.r1;
    }
}

TEST(RegisterValues, NoTextForUnsupportedCodeOrHexCount) {
    const uint16_t regs[3] = {1, 2, 3};
    // Code 0 takes one or two registers, so counts 0 and 3 are refused, as are codes on either
    // side of 0 to 11. The output text must then stay as it was.
    const struct { int32_t type, count; } refused[] = {{12, 1}, {-1, 1}, {0, 0}, {0, 3}};
    for (const auto& r : refused) {
        std::string out = "kept";
        EXPECT_FALSE(FormatRegisterValue(r.type, regs, r.count, 0, out))
            << r.type << "/" << r.count;
        EXPECT_EQ(out, "kept");
    }
}

// The suffix 1234 puts the first register in the high half, and 4321 puts it in the low half. A
// swap comes before the sign is applied: 0x0080 becomes 0x8000, which is -32768.
TEST(RegisterValues, WordCombinersAndSwaps) {
    EXPECT_EQ(RegistersToUint32_1234(0x1234, 0xABCD), 0x1234ABCDu);
    EXPECT_EQ(RegistersToUint32_4321(0x1234, 0xABCD), 0xABCD1234u);
    EXPECT_EQ(RegistersToInt32_1234(0xFFFF, 0xFFFF), -1);
    EXPECT_EQ(RegistersToInt32_4321(0x0000, 0x8000), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RegistersToInt32_1234(0x7FFF, 0xFFFF), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(CombineRegisters(0xFFFF, 0x0001), 0xFFFF0001u);
    EXPECT_EQ(RegisterToUint16Swapped(0x1234), 0x3412);
    EXPECT_EQ(RegisterToInt16Swapped(0x0080), -32768);
    EXPECT_EQ(RegisterToInt16(0x8001), -32767);
    EXPECT_EQ(RegisterToUint16(0xBEEF), 0xBEEF);
}

TEST(RegisterValues, FloatPowerAndDecodeMatchIeeeAboveTheDeadBand) {
    EXPECT_EQ(FloatPower(2, 0), 1.0f);
    EXPECT_EQ(FloatPower(2, -4), 0.0625f);
    EXPECT_EQ(FloatPower(2, 127), std::ldexp(1.0f, 127));
    // 2^128 is just beyond the largest float, so the power must overflow to infinity.
    EXPECT_TRUE(std::isinf(FloatPower(2, 128)));
    EXPECT_EQ(FloatPower(10, -1), 1.0f / 10.0f);
    // Every finite word from 0.0625 upwards decodes to its IEEE value exactly.
    const float samples[] = {0.0625f, 0.1f, 1.0f, -3.75f, 230.1f, 1e10f, -6.02e23f, 3.4e38f};
    // Compared for exact equality, so a decoder that loses even the last bit fails here.
    for (float f : samples)
        EXPECT_EQ(DecodeIEEE754Float(FloatBits(f)), f) << f;
    EXPECT_EQ(DecodeIEEE754Float(FloatBits(0.06f)), 0.0f);
    // Tests the sign bit because -0.0 compares equal to 0.0, and a negative zero would print with
    // a minus sign.
    EXPECT_FALSE(std::signbit(DecodeIEEE754Float(FloatBits(-0.01f))));
    EXPECT_TRUE(std::isinf(DecodeIEEE754Float(0x7FC00000u)));
}

TEST(RegisterValues, RegistersNeededPerCode) {
    // Indexed by type code: the floats and 32-bit integers, codes 1, 2 and 7 to 10, need two
    // registers. Code 0 needs at least one, though the formatter also takes two. An unknown code
    // gives 0.
    const int32_t expected[] = {1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1};
    for (int32_t code = 0; code < 12; ++code)
        EXPECT_EQ(RegistersNeeded(code), expected[code]) << code;
    EXPECT_EQ(RegistersNeeded(12), 0);
}
