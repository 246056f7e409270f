// The DbPacket: what the collector writes its forwarders read back, over every
// layout and range the writer takes (records/db_packet.h), each forwarder
// keeping the fields it keeps; the texts no collector writes are refused.
#include "records/db_packet.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

const char* const kReadTime = "2024-05-01 10:00:00";

std::vector<std::string> AioRow(const std::string& number) {
    return {"<", "S1", kReadTime, number, "5", "V2_1.0", "1.23_4.56", "0", ">"};
}

// The fields a reader that cuts at every comma sees in `values`, worked out
// value by value.
std::vector<std::string> FieldsOf(const std::vector<std::string>& values) {
    std::vector<std::string> fields;
    for (const std::string& value : values) {
        std::string field;
        for (char c : value) {
            if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
    }
    return fields;
}

// `count` register blocks joined by ",", as the meter poller joins them with
// "," as its block separator.
std::string Blocks(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(40001 + 2 * i) + "-2-00E6-4120";
    return text;
}

// The longest value that fits beside the row's other values.
std::string Longest(size_t rest, char c) {
    return std::string(std::min(kMaxDbPacketValue, kMaxDbPacket - rest), c);
}

// What a stored value of the source's own text can be.
struct TextKind {
    const char* what;
    // The text, given the length the rest of the row already takes.
    std::string (*text)(size_t rest);
    bool fill_packet;  // the row's site value takes what is left of 2047
};
const TextKind kTextKinds[] = {
    {"plain", [](size_t) { return std::string("1.23_4.56"); }, false},
    {"empty", [](size_t) { return std::string(); }, false},
    {"one comma", [](size_t) { return std::string("1.23,4.56"); }, false},
    {"24 blocks", [](size_t) { return Blocks(24); }, false},
    {"60 commas", [](size_t) { return std::string(60, ','); }, false},
    {"140 fields", [](size_t) { return std::string(139, ','); }, false},
    {"commas and quotes", [](size_t) { return std::string("\"a,b\",'c',\"\",\\\""); }, false},
    {"longest value", [](size_t rest) { return Longest(rest, 'v'); }, false},
    {"longest value of commas",
     [](size_t rest) {
         std::string text = Longest(rest, ',');
         text.front() = text.back() = 'x';
         return text;
     },
     false},
    {"longest packet", [](size_t) { return Blocks(24); }, true},
    {"longest packet of commas", [](size_t rest) { return Longest(rest, ','); }, true},
};

const int32_t kNumbers[] = {kMinDbPacketRecordNumber, 1, 65535, 65536, kMaxDbPacketRecordNumber};

TEST(DbPacket, EveryLayoutAndRangeTheWriterTakesReadsBackAsEachForwarderKeepsIt) {
    for (const DbPacketLayout& layout : kDbPacketLayouts) {
        for (const TextKind& kind : kTextKinds) {
            for (const int32_t number : kNumbers) {
                SCOPED_TRACE(std::string(layout.sources) + ", " + kind.what + ", " +
                             std::to_string(number));
                // Short values elsewhere, so that the longest texts fit.
                std::vector<std::string> values(layout.columns);
                for (size_t i = 0; i < layout.columns; ++i)
                    values[i] = i % 3 == 0 ? "" : std::to_string(i);
                values[0] = "<";
                values[layout.columns - 1] = ">";
                values[layout.number_column] = std::to_string(number);
                values[layout.time_column] = kReadTime;
                values[layout.text_column].clear();
                size_t rest = layout.columns - 1;
                for (const std::string& v : values)
                    rest += v.size();
                values[layout.text_column] = kind.text(rest);
                if (kind.fill_packet) {
                    rest += values[layout.text_column].size();
                    values[1] += std::string(kMaxDbPacket - rest, 's');
                }

                std::string text, why;
                int32_t written = -1;
                ASSERT_TRUE(WriteDbPacket(values, layout.number_column, &text, &written, &why))
                    << why;
                EXPECT_EQ(written, number);
                ASSERT_LE(text.size(), kMaxDbPacket);
                if (kind.fill_packet) {
                    EXPECT_EQ(text.size(), kMaxDbPacket);
                }

                const std::vector<std::string> fields = FieldsOf(values);
                for (const size_t kept : {kHttpDbPacketFields, kMqttDbPacketFields}) {
                    SCOPED_TRACE(kept);
                    DbPacket packet;
                    ASSERT_TRUE(ReadDbPacket(text, kept, layout.number_column, layout.time_column,
                                             &packet, &why))
                        << why;
                    EXPECT_EQ(packet.record_number, number);
                    EXPECT_EQ(packet.RecordNumber16(), static_cast<uint16_t>(number % 65536));
                    EXPECT_EQ(packet.read_time, kReadTime);
                    ASSERT_EQ(packet.values.Count(), std::min(kept, fields.size()));
                    for (size_t i = 0; i < packet.values.Count(); ++i)
                        ASSERT_EQ(packet.values[i], fields[i]) << i;
                }
            }
        }
    }
}

TEST(DbPacket, ReadTimeAndLimitsHoldExactly) {
    std::string text, why;
    int32_t number = 0;
    DbPacket packet;
    // A read time is kept to its first 199 characters.
    ASSERT_TRUE(ReadDbPacket("<,," + std::string(300, 't') + ",1,>", kHttpDbPacketFields, 3, 2,
                             &packet, &why));
    EXPECT_EQ(packet.read_time, std::string(199, 't'));

    // The writer joins at most 50 columns; a reader takes any number of
    // fields, keeping its own count of them.
    std::vector<std::string> fifty_one = AioRow("1");
    fifty_one.resize(51);
    std::string out = "untouched";
    EXPECT_FALSE(WriteDbPacket(fifty_one, 3, &out, &number, &why));
    EXPECT_EQ(out, "untouched");

    // One past the value and the packet limit: refused on both sides.
    std::vector<std::string> long_value = AioRow("1");
    long_value[6] = std::string(kMaxDbPacketValue + 1, 'v');
    std::vector<std::string> long_packet = AioRow("1");
    long_packet[6] = std::string(kMaxDbPacketValue, 'v');
    long_packet[8] = std::string(kMaxDbPacket - kMaxDbPacketValue, 'v');
    for (const auto& values : {long_value, long_packet}) {
        std::string joined;
        for (size_t i = 0; i < values.size(); ++i)
            joined += (i ? "," : "") + values[i];
        SCOPED_TRACE(joined.size());
        EXPECT_FALSE(WriteDbPacket(values, 3, &out, &number, &why));
        EXPECT_EQ(out, "untouched");
        for (const size_t kept : {kHttpDbPacketFields, kMqttDbPacketFields}) {
            why.clear();
            EXPECT_FALSE(ReadDbPacket(joined, kept, 3, 2, &packet, &why));
            EXPECT_FALSE(why.empty());
        }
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
        EXPECT_FALSE(ReadDbPacket("<,S1,t," + std::string(token) + ",5,>", kMqttDbPacketFields, 3,
                                  2, &packet, &why));
    }
    // The number's position beyond the values, or beyond the fields a
    // forwarder keeps.
    std::string text, why;
    int32_t number = 0;
    EXPECT_FALSE(WriteDbPacket({"<", "S1", "t"}, 3, &text, &number, &why));
    DbPacket packet;
    EXPECT_FALSE(ReadDbPacket("<,S1,t", kMqttDbPacketFields, 3, 2, &packet, &why));
    const std::string sixty = std::string(55, ',') + "9";
    EXPECT_FALSE(ReadDbPacket(sixty, kHttpDbPacketFields, 55, 2, &packet, &why));
    EXPECT_TRUE(ReadDbPacket(sixty, kMqttDbPacketFields, 55, 2, &packet, &why)) << why;
    EXPECT_EQ(packet.record_number, 9);
}

}  // namespace
}  // namespace gw::records
