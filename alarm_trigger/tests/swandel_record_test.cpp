// The trigger's register text, the state taken from it, and its record.
#include <gtest/gtest.h>

#include "alarm_trigger/swandel_poll.h"

namespace {

using namespace gw::alarm;

TEST(SwandelRecord, RegisterTextAndStateOfEachFunctionCode) {
    // Code 3 gives unpadded upper-case hex with a trailing dash, code 4 an 0x prefix; the state is
    // the low four bits, so 0x0F0B gives 0xB = 11.
    const struct {
        int32_t function_code;
        uint16_t value;
        const char* text;
        uint16_t state;
    } cases[] = {
        {3, 0x00A7, "A7-", 7},    {4, 0x00A7, "0xA7", 7},   {3, 0xFFF0, "FFF0-", 0},
        {4, 0x0013, "0x13", 3},   {3, 0x0000, "0-", 0},     {3, 0x0008, "8-", 8},
        {4, 0x0F0B, "0xF0B", 11}, {3, 0xFFFF, "FFFF-", 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterText(c.function_code, c.value), c.text);
        // StateOf works from the text alone, so it must pass over the dash.
        EXPECT_EQ(StateOf(c.text), c.state) << c.text;
    }
}

TEST(SwandelRecord, ChangeRecordOfTheWatchedDevice) {
    RS485PortConfig port;
    port.C8StartMark = "<";
    port.C8EndMark = ">";
    port.i32_MeterID = 2;
    // With i32_MeterID at 2, the record carries the entries at index 1.
    port.InterfaceID[1] = 1;
    port.MeterID[1] = 5;
    EXPECT_EQ(ChangeRecord(port, "0x13"), "<,1,5,\"0x13\",>");
    EXPECT_EQ(ChangeRecord(port, "FAIL"), "<,1,5,\"FAIL\",>");
}

}  // namespace
