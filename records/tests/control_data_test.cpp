// ControlData: the command processor's bytes, read back by the services; a
// message not of the writer's form is refused whole.
#include "records/control_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::records {
namespace {

std::string Nul(const std::string& text) {
    return text + std::string(1, '\0');
}

ControlData Control(int32_t type, int32_t number, int32_t digital, float analog, int32_t id) {
    ControlData c;
    c.io_type = type;
    c.number = number;
    c.digital_value = digital;
    c.analog_value = analog;
    c.request_id = id;
    return c;
}

TEST(ControlData, WhatTheWriterWritesIsReadBack) {
    const struct {
        ControlData control;
        std::string text;
    } cases[] = {
        {Control(2, 2, 1, 0.0f, 5), Nul("<,2,2,1,5,>")},
        {Control(2, 4, 0, 0.0f, 0), Nul("<,2,4,0,0,>")},
        {Control(2, 1, 1, 0.0f, -3), Nul("<,2,1,1,-3,>")},
        {Control(4, 1, 0, 12.5f, 5), Nul("<,4,1,12.50,5,>")},
        {Control(6, 2, 0, -0.25f, 9), Nul("<,6,2,-0.25,9,>")},
    };
    for (const auto& c : cases) {
        const std::string text = WriteControlData(c.control);
        EXPECT_EQ(text, c.text);
        const std::optional<ControlData> read = ReadControlData(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->io_type, c.control.io_type);
        EXPECT_EQ(read->number, c.control.number);
        EXPECT_EQ(read->request_id, c.control.request_id);
        if (c.control.io_type == kControlDigitalOutput) {
            EXPECT_EQ(read->digital_value, c.control.digital_value);
        } else {
            EXPECT_FLOAT_EQ(read->analog_value, c.control.analog_value);
        }
    }
    // Any other type carries no value (nobody acts on it).
    EXPECT_EQ(WriteControlData(Control(3, 1, 1, 2.0f, 7)), Nul("<,3,1,7,>"));
    // Another type's six fields are read, for the service to say it is not its own.
    const std::optional<ControlData> other = ReadControlData("<,99,3,1,5,>");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->io_type, 99);
}

TEST(ControlData, MalformedMessagesAreRefused) {
    for (const std::string& bad : std::vector<std::string>{
             "<,2,3,1,>",              // a field missing
             "<,2,3,x,5,>",            // the value no number
             "<,2,3,1.0,5,>",          // a relay value is whole
             "<,2,3,1,5,",             // no end mark
             "<,2,3,1,5,>,",           // something after it
             "[,2,3,1,5,>",            // another start mark
             "<,2,99999999999,1,5,>",  // beyond 32 bits
             "<,2, 3,1,5,>",           // a blank
             "<,2,3,1,5 ,>",
             "<,+,3,1,5,>",
             "<,2,0x3,1,5,>",
             "<,4,1,12.5x,5,>",  // an analog value no number
             "<,4,1,nan,5,>",
             "<,4,1,-nan,5,>",
             "<,4,1,INF,5,>",  // not as a float prints
             "<,4,1,Infinity,5,>",
             "<,4,1,1e39,5,>",  // beyond a float
             "<,4,1,,5,>",
             "<,4",
             "<,3,1,7,>",  // the value-less form of another type
             "",
             std::string("<,2,3\0,1,5,>", 12),  // cut at the NUL
         }) {
        EXPECT_FALSE(ReadControlData(bad)) << bad;
    }
}

}  // namespace
}  // namespace gw::records
