/*
 * Runs tables of texts through two families of parsers. StrToLong32 and StrToULong32 follow strtol
 * and strtoul as they behave with a 32-bit long: they read a prefix, report where they stopped,
 * and clamp with ERANGE on overflow. WholeDecimal, WholeNumber and WholeDigits accept a text whole
 * or not at all and answer with a bool. For these, the tests fill the output and errno with marker
 * values first, so that a write on refusal or a changed errno shows up.
 */
#include "common/number_parse.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct SignedCase {
    const char* text;
    int base;
    int32_t value;
    size_t used;  // characters taken
    // Needed beside value because a clamped result looks like a real one: "2147483647" and
    // "2147483648" both give INT32_MAX, and only errno tells them apart.
    bool range_error;
};

TEST(NumberParse, SignedReadsAsThe32BitCLibrary) {
    // The used column counts everything up to the stopping point: "  -42xyz" takes two blanks, the
    // sign and two digits, so 5. An overflowing number is still consumed to its last digit, and a
    // text without digits consumes nothing, not even a leading sign. Base 0 picks the base from
    // the prefix, so "010" is octal 8.
    const SignedCase cases[] = {
        {"2147483647", 10, 2147483647, 10, false},
        {"2147483648", 10, INT32_MAX, 10, true},
        {"3000000000", 10, INT32_MAX, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999999", 10, INT32_MAX, 23, true},
        {"  -42xyz", 10, -42, 5, false},
        {"+7", 10, 7, 2, false},
        {"1FFFFFFFF", 16, INT32_MAX, 9, true},
        {"0x7fffffff", 16, INT32_MAX, 10, false},
        {"0x1Z", 0, 1, 3, false},
        {"010", 0, 8, 3, false},
        {"abc", 10, 0, 0, false},
        {"", 10, 0, 0, false},
        {"- 5", 10, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A successful parse does not clear errno, so the ERANGE of an earlier row would otherwise
        // leak into this one.
        errno = 0;
        char* end = nullptr;
        EXPECT_EQ(gw::StrToLong32(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
        EXPECT_EQ(errno == ERANGE, c.range_error);
        // With an 8-byte long, strtol returns 2147483648 as it is instead of clamping, so the
        // library can serve as a reference only where long has 4 bytes. The comparison comes after
        // the errno check because strtol sets errno too.
        if (sizeof(long) == 4) {  // the board's own C library must agree
            char* lib_end = nullptr;
            EXPECT_EQ(std::strtol(c.text, &lib_end, c.base), c.value);
            EXPECT_EQ(lib_end, end);
        }
    }
}

struct UnsignedCase {
    const char* text;
    int base;
    uint32_t value;
    size_t used;
    bool range_error;
};

TEST(NumberParse, UnsignedReadsAsThe32BitCLibrary) {
    // A minus sign negates modulo 2^32, so "-1" gives 4294967295 and "-4294967295" gives 1. The
    // range check applies to the digits before negation: "-4294967296" is one too large and clamps
    // to UINT32_MAX. In " 0x1234 " the leading blank and the prefix count as used, the trailing
    // blank does not.
    const UnsignedCase cases[] = {
        {"4294967295", 10, 4294967295u, 10, false},
        {"4294967296", 10, UINT32_MAX, 10, true},
        {"-1", 10, 4294967295u, 2, false},
        {"-4294967295", 10, 1u, 11, false},
        {"-4294967296", 10, UINT32_MAX, 11, true},
        {"-99999999999999999999999", 10, UINT32_MAX, 24, true},
        {"123456789", 16, UINT32_MAX, 9, true},
        {"FFFF", 16, 0xFFFFu, 4, false},
        {" 0x1234 ", 16, 0x1234u, 7, false},
        {"+-5", 10, 0, 0, false},
        {"--5", 10, 0, 0, false},
        {"zz", 16, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        errno = 0;
        char* end = nullptr;
        EXPECT_EQ(gw::StrToULong32(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
        EXPECT_EQ(errno == ERANGE, c.range_error);
        if (sizeof(long) == 4) {
            char* lib_end = nullptr;
            EXPECT_EQ(std::strtoul(c.text, &lib_end, c.base), c.value);
            EXPECT_EQ(lib_end, end);
        }
    }
}

TEST(NumberParse, LeavesErrnoAloneInRangeAndAcceptsNoEndPointer) {
    // A nonzero start value also catches a parser that resets errno to 0 on success.
    errno = EAGAIN;
    EXPECT_EQ(gw::StrToLong32("12", nullptr, 10), 12);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(gw::StrToULong32("12", nullptr, 10), 12u);
    EXPECT_EQ(errno, EAGAIN);
}

TEST(NumberParse, WholeDecimalTakesOnlyAFiniteDecimalNumberWhole) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Many refused rows are texts that strtod would take in full or in part: "0x10", "nan", "inf"
    // and " 5" are numbers to it, and "1e" would be read as 1 with the "e" left over. "1e999" is
    // well formed but exceeds the range of a double.
    const Case cases[] = {
        {"12.5", true, 12.5},   {"-0.25", true, -0.25},  {"+3", true, 3.0},
        {"7.", true, 7.0},      {".5", true, 0.5},       {"1e3", true, 1000.0},
        {"2.5E-1", true, 0.25}, {"", false, 0},          {"-", false, 0},
        {".", false, 0},        {"abc", false, 0},       {"5abc", false, 0},
        {"12.5abc", false, 0},  {" 5", false, 0},        {"5 ", false, 0},
        {"0x10", false, 0},     {"nan", false, 0},       {"NaN", false, 0},
        {"inf", false, 0},      {"-infinity", false, 0}, {"1e", false, 0},
        {"1e+", false, 0},      {"1e999", false, 0},     {"--1", false, 0},
        {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99.0;
        // EDOM differs from the ERANGE that strtod sets on overflow, so a leak from "1e999" would
        // be noticed.
        errno = EDOM;
        EXPECT_EQ(gw::WholeDecimal(c.text, &value), c.ok);
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99.0);
        EXPECT_EQ(errno, EDOM);
    }
}

TEST(NumberParse, WholeNumberTakesOnlyDigitsWithinTheRange) {
    const struct {
        const char* text;
        // Both bounds are inclusive: with 0 and 255, "255" is accepted and "256" refused.
        int32_t lo;
        int32_t hi;
        bool ok;
        int32_t value;  // when ok
    } cases[] = {
        {"5", INT32_MIN, INT32_MAX, true, 5},
        {"+5", INT32_MIN, INT32_MAX, true, 5},
        {"-5", INT32_MIN, INT32_MAX, true, -5},
        {"007", INT32_MIN, INT32_MAX, true, 7},  // decimal, not octal
        {"2147483647", INT32_MIN, INT32_MAX, true, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
        {"2147483648", INT32_MIN, INT32_MAX, false, 0},
        {"-2147483649", INT32_MIN, INT32_MAX, false, 0},
        {"4294967301", INT32_MIN, INT32_MAX, false, 0},  // 2^32 + 5, not 5
        {"", INT32_MIN, INT32_MAX, false, 0},
        {"-", INT32_MIN, INT32_MAX, false, 0},
        {"+-5", INT32_MIN, INT32_MAX, false, 0},
        {" 5", INT32_MIN, INT32_MAX, false, 0},
        {"5 ", INT32_MIN, INT32_MAX, false, 0},
        {"5x", INT32_MIN, INT32_MAX, false, 0},
        {"2.5", INT32_MIN, INT32_MAX, false, 0},
        {"0x5", INT32_MIN, INT32_MAX, false, 0},
        {"on", INT32_MIN, INT32_MAX, false, 0},
        {"0", 0, 255, true, 0},
        {"255", 0, 255, true, 255},
        {"256", 0, 255, false, 0},
        {"-1", 0, 255, false, 0},
        {"1", 0, 1, true, 1},
        {"2", 0, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' in " + std::to_string(c.lo) + ".." +
                     std::to_string(c.hi));
        int32_t value = -99;
        errno = EINTR;
        EXPECT_EQ(gw::WholeNumber(c.text, c.lo, c.hi, &value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);  // untouched when refused
        EXPECT_EQ(errno, EINTR);                 // the caller's errno survives
        // The overload without bounds must agree with the full int32_t range, so only the rows
        // that use this range can be replayed through it.
        if (c.lo == INT32_MIN && c.hi == INT32_MAX) {
            int32_t whole = -99;
            EXPECT_EQ(gw::WholeNumber(c.text, &whole), c.ok);
            EXPECT_EQ(whole, c.ok ? c.value : -99);
        }
    }
}

TEST(NumberParse, WholeDigitsTakesNoSign) {
    struct Case {
        const char* text;
        uint32_t max;
        bool ok;
        uint32_t value;
    };
    // Where StrToULong32 wraps "-1" to 4294967295, WholeDigits refuses it even when max is
    // UINT32_MAX. A plus sign is refused as well, and max itself is still accepted.
    const Case cases[] = {
        {"0", 65535, true, 0},
        {"65535", 65535, true, 65535},
        {"65536", 65535, false, 0},
        {"4294967295", UINT32_MAX, true, UINT32_MAX},
        {"4294967296", UINT32_MAX, false, 0},
        {"+1", 65535, false, 0},
        {"-1", UINT32_MAX, false, 0},
        {" 1", 65535, false, 0},
        {"1 ", 65535, false, 0},
        {"", 65535, false, 0},
        {"0x1", 65535, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 99;
        errno = EINTR;
        EXPECT_EQ(gw::WholeDigits(c.text, c.max, &value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99u);
        EXPECT_EQ(errno, EINTR);
    }
    uint32_t value = 99;
    // The length argument keeps the NUL inside the string. Without it the string would end at the
    // NUL and be a valid "1".
    EXPECT_FALSE(gw::WholeDigits(std::string("1\0", 2), 65535, &value)) << "a NUL is no digit";
}

}  // namespace
