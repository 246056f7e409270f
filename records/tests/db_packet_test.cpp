// The DbPacket: what the collector writes its forwarders read back, and the
// texts no collector writes are refused on both sides.
#include "records/db_packet.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

std::vector<std::string> AioRow(const std::string& number) {
    return {"<", "S1", "2024-05-01 10:00:00", number, "5", "V2_1.0", "1.23_4.56", "0", ">"};
}

TEST(DbPacket, WrittenRowReadsBack) {
    struct Case {
        std::vector<std::string> values;
        std::string number;
        std::string text;
        uint16_t number16;
    };
    const Case cases[] = {
        {AioRow("17"), "17", "<,S1,2024-05-01 10:00:00,17,5,V2_1.0,1.23_4.56,0,>", 17},
        // An empty value keeps its place; the acknowledgement carries the
        // number modulo 65536.
        {{"<", "", "1714557600", "70000", ""}, "70000", "<,,1714557600,70000,", 4464},
        {{"<", "", "t", "65535", ">"}, "65535", "<,,t,65535,>", 65535},
        {{"<", "", "t", "0", ">"}, "0", "<,,t,0,>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text, why;
        int32_t written = -1;
        ASSERT_TRUE(WriteDbPacket(c.values, 3, &text, &written, &why)) << why;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::to_string(written), c.number);

        DbPacket packet;
        ASSERT_TRUE(ReadDbPacket(text, 3, 2, &packet, &why)) << why;
        EXPECT_EQ(packet.record_number, written);
        EXPECT_EQ(packet.RecordNumber16(), c.number16);
        EXPECT_EQ(packet.read_time, c.values[2]);
        ASSERT_EQ(packet.values.Count(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(packet.values[i], c.values[i]) << i;
    }
}

TEST(DbPacket, LimitsHoldExactlyOnBothSides) {
    // At the limits: 50 values and 2047 characters in all; a value of 1999.
    std::vector<std::string> fifty(50, "");
    fifty[3] = "1";
    fifty[10] = std::string(kMaxDbPacket - 49 - 1, 'v');
    std::vector<std::string> long_value_fits = AioRow("1");
    long_value_fits[6] = std::string(1999, 'v');
    std::string text, why;
    int32_t number = 0;
    DbPacket packet;
    for (const auto& values : {fifty, long_value_fits}) {
        ASSERT_TRUE(WriteDbPacket(values, 3, &text, &number, &why)) << why;
        EXPECT_TRUE(ReadDbPacket(text, 3, 2, &packet, &why)) << why;
    }
    ASSERT_TRUE(WriteDbPacket(fifty, 3, &text, &number, &why));
    EXPECT_EQ(text.size(), kMaxDbPacket);

    // A read time is kept to its first 199 characters.
    ASSERT_TRUE(ReadDbPacket("<,," + std::string(300, 't') + ",1,>", 3, 2, &packet, &why));
    EXPECT_EQ(packet.read_time, std::string(199, 't'));

    // One past each limit.
    std::vector<std::string> fifty_one = AioRow("1");
    fifty_one.resize(51);
    std::vector<std::string> long_value = AioRow("1");
    long_value[6] = std::string(2000, 'v');
    std::vector<std::string> long_packet = AioRow("1");
    long_packet[6] = std::string(1999, 'v');
    long_packet[8] = std::string(1999, 'v');
    for (const auto& values : {fifty_one, long_value, long_packet}) {
        std::string joined;
        for (size_t i = 0; i < values.size(); ++i)
            joined += (i ? "," : "") + values[i];
        SCOPED_TRACE(joined.size());
        std::string out = "untouched";
        EXPECT_FALSE(WriteDbPacket(values, 3, &out, &number, &why));
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(ReadDbPacket(joined, 3, 2, &packet, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(DbPacket, RecordNumberMustBeBareDigits) {
    // What a forwarder once read as a leading number, or let saturate, is no
    // record number of the collector's.
    const char* refused[] = {"",
                             "abc",
                             "-1",
                             "+5",
                             " 42",
                             "42 ",
                             " 42x",
                             "1.5",
                             "0x10",
                             "2147483648",
                             "4294967296",
                             "-4294967296",
                             "99999999999999999999"};
    for (const char* token : refused) {
        SCOPED_TRACE(token);
        int32_t number = 7;
        EXPECT_FALSE(ReadRecordNumber(token, &number));
        EXPECT_EQ(number, 7);
        std::string text, why;
        EXPECT_FALSE(WriteDbPacket(AioRow(token), 3, &text, &number, &why));
        DbPacket packet;
        EXPECT_FALSE(ReadDbPacket("<,S1,t," + std::string(token) + ",5,>", 3, 2, &packet, &why));
    }
    // The number's position beyond the values.
    std::string text, why;
    int32_t number = 0;
    EXPECT_FALSE(WriteDbPacket({"<", "S1", "t"}, 3, &text, &number, &why));
    DbPacket packet;
    EXPECT_FALSE(ReadDbPacket("<,S1,t", 3, 2, &packet, &why));
    EXPECT_TRUE(ReadRecordNumber("2147483647", &number));
    EXPECT_EQ(number, INT32_MAX);
}

}  // namespace
}  // namespace gw::records
