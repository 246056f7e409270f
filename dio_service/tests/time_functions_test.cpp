// The I/O services' time-window test and time-stamp comparison.
#include <gtest/gtest.h>

#include "common/kits/io_service_functions.h"

namespace {

// The casts keep eight bits, so pass ordinary clock values.
TimeOfDay At(int h, int m, int s) {
    TimeOfDay t;
    t.ui8_Hour = static_cast<uint8_t>(h);
    t.ui8_Minute = static_cast<uint8_t>(m);
    t.ui8_Second = static_cast<uint8_t>(s);
    return t;
}

// Both ends belong to the window, to the second: 22:00:00 to 06:00:00 holds 06:00:00 but not
// 06:00:01. A stop earlier than the start wraps past midnight, so 23:59:59 and 00:00:00 are both
// inside. Equal start and stop make an empty window, even at that very second.
TEST(IoTimeFunctions, GetTimeRangeIncludesBothEndsAndCrossesMidnight) {
    struct Case {
        TimeOfDay start, stop, now;
        int inside;
    } cases[] = {
        {At(22, 0, 0), At(6, 0, 0), At(23, 59, 59), 1},
        {At(22, 0, 0), At(6, 0, 0), At(0, 0, 0), 1},
        {At(22, 0, 0), At(6, 0, 0), At(6, 0, 0), 1},
        {At(22, 0, 0), At(6, 0, 0), At(22, 0, 0), 1},
        {At(22, 0, 0), At(6, 0, 0), At(6, 0, 1), 0},
        {At(22, 0, 0), At(6, 0, 0), At(21, 59, 59), 0},
        {At(8, 30, 0), At(17, 15, 0), At(8, 45, 0), 1},
        {At(8, 30, 0), At(17, 15, 0), At(17, 15, 0), 1},
        {At(8, 30, 0), At(17, 15, 0), At(17, 15, 1), 0},
        {At(9, 0, 0), At(9, 0, 0), At(9, 0, 0), 0},
    };
    for (const Case& c : cases) {
        // The braces zero the date fields, so only the time of day is given.
        struct tm now {};
        now.tm_hour = c.now.ui8_Hour;
        now.tm_min = c.now.ui8_Minute;
        now.tm_sec = c.now.ui8_Second;
        EXPECT_EQ(gw::iosvc::GetTimeRangeAt(c.start, c.stop, now), c.inside)
            << int(c.start.ui8_Hour) << "-" << int(c.stop.ui8_Hour) << " at " << int(c.now.ui8_Hour)
            << ":" << int(c.now.ui8_Minute) << ":" << int(c.now.ui8_Second);
    }
}

// The result is 1 when the first stamp is later, -1 when it is earlier and 0 when they match. The
// day comes first in the text, so a plain string comparison would put 31/12/2024 after 01/01/2025.
// An empty stamp counts as earlier than a real one.
TEST(IoTimeFunctions, CompareTimeSlotsComparesDateAndTimeAsOne) {
    struct Case {
        const char* first;
        const char* second;
        int result;
    } cases[] = {
        {"25/12/2024 10:00:00", "24/12/2024 11:00:00", 1},
        {"25/12/2024 10:00:00", "25/12/2024 11:00:00", -1},
        {"25/12/2024 10:00:00", "25/12/2024 10:00:00", 0},
        // An earlier date with a later time of day is earlier.
        {"31/12/2024 10:00:00", "01/01/2025 09:00:00", -1},
        {"01/01/2025 09:00:00", "31/12/2024 10:00:00", 1},
        {"", "01/01/2025 00:00:00", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gw::iosvc::CompareTimeSlots(c.first, c.second), c.result)
            << c.first << " vs " << c.second;
    }
}

}  // namespace
