// The small helpers of the forwarders: the health record's short time, the
// fraction rounding and the network event reader.
#include "forwarding/shared_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gw::fwd {
namespace {

TEST(SharedUtilities, TimeConversionShortensTheYear) {
    struct Case {
        const char* in;
        size_t size;
        int rc;
        const char* out;
    };
    // The short year carries no leading zero: 2024 becomes 24 but 2005 becomes 5. The size counts
    // a terminator as well, so 9 leaves the eight characters of the date.
    const Case cases[] = {
        {"07/03/2024 09:05:01", 200, 0, "07/03/24 09:05:01"},
        {"07/03/2005 09:05:01", 200, 0, "07/03/5 09:05:01"},
        {"31/12/1999 23:59:59,UP,17", 200, 0, "31/12/99 23:59:59"},
        {"07/03/2024 09:05:01", 9, 0, "07/03/24"},
        {"07/03/2024", 200, -1, "unchanged"},
        {"07-03-2024 09:05:01", 200, -1, "unchanged"},
        {"07/03/20x4 09:05:01", 200, -1, "unchanged"},
        {"", 200, -1, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The starting text is one no conversion yields, so a failing case also proves that the
        // output was left alone.
        std::string out = "unchanged";
        EXPECT_EQ(TimeConversion(c.in, c.size, &out), c.rc);
        EXPECT_EQ(out, c.out);
    }
}

TEST(SharedUtilities, RoundOffFractionalPartRoundsToHundredths) {
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {
        {1.234f, 1.23f}, {-1.234f, -1.23f}, {1.236f, 1.24f}, {-1.236f, -1.24f},   {0.0f, 0.0f},
        {2.5f, 2.5f},    {-0.001f, 0.0f},   {0.996f, 1.0f},  {123.456f, 123.46f}, {7.0f, 7.0f},
    };
    // The comparison allows for float rounding, since a value such as 1.24 has no exact binary
    // form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(RoundOffFractionalPart(c.in), c.out);
    }
    EXPECT_EQ(RoundOffFractionalPart(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(SharedUtilities, NetworkEventSetsTheFlagsFromItsFifthField) {
    struct Case {
        std::string event;
        int state;  // -1: no fifth field, flags unchanged
    };
    // UP counts with or without quotes but only in capitals, and an empty fifth field reads as not
    // up. The length 13 keeps the zero byte behind the closing quote in the string.
    const Case cases[] = {
        {"<,EVT,1,07/03/2024 09:05:01,\"UP\",>", 1},
        {"a,b,c,d,UP", 1},
        {std::string("a,b,c,d,\"UP\"\0", 13), 1},
        {"a,b,c,d,\"DOWN\",x", 0},
        {"a,b,c,d,\"up\"", 0},
        {"a,b,c,d,", 0},
        {"a,,,,UP", 1},
        {"a,b,c,d", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(NetworkEventState(c.event), c.state);
        // 7 is neither flag value, so a flag that was not written can be told from one set to 0 or
        // 1.
        int8_t up = 7;
        int8_t down = 7;
        CheckNWKEvent(c.event, up, down, "QuenbyFlags");
        EXPECT_EQ(up, c.state < 0 ? 7 : c.state);
        EXPECT_EQ(down, c.state < 0 ? 7 : 1 - c.state);
    }
}

}  // namespace
}  // namespace gw::fwd
