// The collector's splitting of records, acknowledgements and modem lines.
#include "collector/record_fields.h"

#include <gtest/gtest.h>

#include "collector/dispatcher.h"
#include "records/record_tokens.h"

namespace {

struct SplitCase {
    const char* record;
    bool ok;
    std::vector<DbValue> values;
};

TEST(RecordSplitter, SplitsRecordsIntoRowValues) {
    const std::vector<SplitCase> cases = {
        // quoted texts and bare numbers, as the analog service writes them
        {"\"<\",\"K718\",0,5,55,\"1.23_4.56\",\"2024-05-01 10:00:00\",0,\">\"",
         true,
         {DbValue::Text("<"), DbValue::Text("K718"), DbValue::Integer(0), DbValue::Integer(5),
          DbValue::Integer(55), DbValue::Text("1.23_4.56"), DbValue::Text("2024-05-01 10:00:00"),
          DbValue::Integer(0), DbValue::Text(">")}},
        // a comma inside double quotes belongs to the text
        {"\"a,b\",7", true, {DbValue::Text("a,b"), DbValue::Integer(7)}},
        // a trailing comma closes the last field and adds none (meter records)
        {"1,\"00:00:00\",", true, {DbValue::Integer(1), DbValue::Text("00:00:00")}},
        // an empty text stays a value; "00" bare is the number 0
        {"\"\",00,-3,2.5",
         true,
         {DbValue::Text(""), DbValue::Integer(0), DbValue::Integer(-3), DbValue::Real(2.5)}},
        // empty fields
        {"1,,2", false, {}},
        {",1", false, {}},
        {"1,2,,", false, {}},
        {"", false, {}},
        // a bare field that is not a number
        {"1,abc", false, {}},
        {"1,a5", false, {}},
        {"1,2.", false, {}},
        // a double quote inside a field or a quote left open
        {"\"ab\"c\",1", false, {}},
        {"1,\"open", false, {}},
        {"1,x\"y\"", false, {}},
    };
    for (const SplitCase& c : cases) {
        std::vector<DbValue> values;
        std::string error;
        bool ok = SplitRecordValues(c.record, &values, &error);
        EXPECT_EQ(ok, c.ok) << c.record << " : " << error;
        if (c.ok) {
            EXPECT_EQ(values, c.values) << c.record;
        } else {
            EXPECT_FALSE(error.empty()) << c.record;
        }
    }
}

TEST(RecordSplitter, PlainCommaSplitAndNumericFields) {
    // Acknowledgements and dispatcher fields: every comma splits, quotes or not.
    std::vector<std::string> f =
        gw::records::SplitFields("<,2024-05-01 10:00:00,17,255,01/05/2024 10:00:01,>");
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(FieldAt(f, 2), "2024-05-01 10:00:00");
    EXPECT_EQ(FieldToInt(FieldAt(f, 3)), 17);
    EXPECT_EQ(FieldToInt(FieldAt(f, 4)), 255);
    EXPECT_EQ(FieldAt(f, 7), "");  // missing field
    EXPECT_EQ(gw::records::SplitFields("a,,b").size(), 3u);
    EXPECT_EQ(gw::records::SplitFields("\"x,y\"").size(), 2u);

    const std::vector<std::pair<const char*, int32_t>> numbers = {{"42", 42},
                                                                  {" 7x", 7},
                                                                  {"-5", -5},
                                                                  {"+3", 3},
                                                                  {"", 0},
                                                                  {"abc", 0},
                                                                  {"\"12\"", 0},
                                                                  {"99999999999", INT32_MAX},
                                                                  {"-99999999999", INT32_MIN}};
    for (const auto& n : numbers)
        EXPECT_EQ(FieldToInt(n.first), n.second) << n.first;
}

TEST(ModemAnalytics, OperatorModeAndSignalStrength) {
    struct Case {
        const char* line;
        const char* op;
        const char* mode;
        const char* strength;
    };
    const std::vector<Case> cases = {
        {"Operator A,LTE,x,-71,-95,12,3\n", "Operator A", "LTE", "-71_-95_12_3"},
        {"A,,B,,,C,D,E\n", "A", "B", "B_C_D_E"},  // runs of commas are one separator
        {"A,B,C\n", "A", "B", "A_B_C"},           // fewer than four: the fields there are
        {"A\n", "A", "", "A"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string op, mode, strength;
        ParseModemAnalyticsLine(c.line, &op, &mode, &strength);
        EXPECT_EQ(op, c.op) << c.line;
        EXPECT_EQ(mode, c.mode) << c.line;
        EXPECT_EQ(strength, c.strength) << c.line;
    }
}

}  // namespace
