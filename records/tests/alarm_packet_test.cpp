// ModbusAlarmPacket: the reader gives back the numbers of everything the
// writer writes under every setting it can be given (the ranges beside the
// writer), and refuses a text whose four numbers are not whole.
#include "records/alarm_packet.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

TEST(ModbusAlarmPacket, EveryWrittenPacketIsReadBack) {
    // The number limits: the first and last meter, masks at both ends of 32
    // bits (bit 31 is written negative), the kinds.
    const int32_t meters[] = {kAlarmPacketFirstMeter, kAlarmPacketLastMeter};
    const uint32_t masks[] = {0, 1, 5, 0x7FFFFFFF, 0x80000000, 0x80000005, 0xFFFFFFFF};
    std::vector<std::pair<ModbusAlarmPacket, const char*>> numbers;
    for (int32_t meter : meters)
        for (uint32_t alarm : masks)
            for (uint32_t event : masks)
                for (const char* kind : kAlarmPacketKinds)
                    numbers.push_back({{meter, kAlarmPacketLine, alarm, event}, kind});
    // Every start mark with every end mark, the number cases taken in turn
    // (each case meets many mark pairs).
    const std::vector<std::string> marks = AlarmPacketMarks();
    size_t n = 0;
    for (const std::string& start : marks) {
        for (const std::string& end : marks) {
            const auto& [packet, kind] = numbers[n++ % numbers.size()];
            const std::string text = WriteModbusAlarmPacket(start, end, packet, kind);
            const std::optional<ModbusAlarmPacket> read = ReadModbusAlarmPacket(text);
            ASSERT_TRUE(read.has_value()) << text;
            ASSERT_EQ(read->meter, packet.meter) << text;
            ASSERT_EQ(read->line, packet.line) << text;
            ASSERT_EQ(read->alarm_status, packet.alarm_status) << text;
            ASSERT_EQ(read->event_status, packet.event_status) << text;
        }
    }
    EXPECT_GT(n, 2 * numbers.size());
    // What the writer writes, as the poller's own fixture and shipped marks give it.
    EXPECT_EQ(WriteModbusAlarmPacket("[", "]", {2, 1, 0x80000005, 0}, "2"),
              "[,2,1,-2147483643,0,2,]");
    EXPECT_EQ(WriteModbusAlarmPacket(",", ",", {100, 1, 0, 4}, "3"), ",,100,1,0,4,3,,");
}

TEST(ModbusAlarmPacket, ReaderTakesFieldsTwoToFiveOnly) {
    const struct {
        std::string text;
        ModbusAlarmPacket read;
    } cases[] = {
        {"[,2,1,5,0,2,]", {2, 1, 5, 0}},
        {"<,3,1,-1,7,3,>", {3, 1, 0xFFFFFFFF, 7}},
        {",2,1,5,0,2,", {2, 1, 5, 0}},                         // empty marks
        {"[,2,1,5,0", {2, 1, 5, 0}},                           // fields 6 and 7 not read
        {"mark,2,1,5,0,kind,x,y", {2, 1, 5, 0}},               // nor the marks judged
        {std::string("[,2,1,5,0,2,]\0,9", 16), {2, 1, 5, 0}},  // up to the first NUL
        // Numbers are given back as written; what they name is the caller's.
        {"<,-2147483648,1,1,1,3,>", {INT32_MIN, 1, 1, 1}},
        {"<,2147483647,-7,0,0,2,>", {INT32_MAX, -7, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::optional<ModbusAlarmPacket> read = ReadModbusAlarmPacket(c.text);
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(read->meter, c.read.meter) << c.text;
        EXPECT_EQ(read->line, c.read.line) << c.text;
        EXPECT_EQ(read->alarm_status, c.read.alarm_status) << c.text;
        EXPECT_EQ(read->event_status, c.read.event_status) << c.text;
    }
}

TEST(ModbusAlarmPacket, NumbersThatAreNotWholeAreRefused) {
    const char* refused[] = {
        "",
        "[",
        "[,2,1,5",                 // the event mask missing
        "[,2,1,5,",                // empty
        "[,,2,1,5,0,2,]",          // an empty meter after a mark
        "[, 2,1,5,0,2,]",          // a blank
        "[,2,1x,5,0,2,]",          // not a number
        "[,2,1,5,0.5,2,]",         // not whole
        "[,2,1,0x5,0,2,]",         // not decimal
        "[,2,1,5,0>",              // the end mark glued to a number
        "[,2,1,4294967295,0,2,]",  // beyond signed 32 bits: never written
        "[,99999999999,1,5,0,2,]",
    };
    for (const char* text : refused)
        EXPECT_FALSE(ReadModbusAlarmPacket(text).has_value()) << text;
}

}  // namespace
}  // namespace gw::records
