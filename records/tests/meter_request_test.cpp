// The meter requests: what the writers write is read back; the reader refuses
// every text that is not the form.
#include "records/meter_request.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

// Covers two request texts, the meter write request and the read-all request, by comparing what
// the writers produce with literals and reading it back. The write request has two readers:
// ReadMeterWriteRequest gives a yes or no with a reason, and ReadMeterWriteFields also gives a
// fault code and whatever was read before the fault. Refusal tables then fix where each form ends,
// down to blanks, empty fields and a missing end mark. Values stay as text throughout, so "fF" and
// "0000FFFF" must come back with their case and leading zeros.
TEST(MeterWriteRequest, WhatTheWriterWritesIsReadBack) {
    const struct {
        MeterWriteRequest request;
        const char* text;
    } cases[] = {
        {{9, 1, 5, 16, 40001, 2, {"10", "fF"}}, "<,9,1,5,16,40001,2,10,fF>"},
        {{0, 2, 247, 6, 40100, 1, {"0000FFFF"}}, "<,0,2,247,6,40100,1,0000FFFF>"},
        {{255, 1, 1, 15, 0, 3, {"1", "0", "1"}}, "<,255,1,1,15,0,3,1,0,1>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteMeterWriteRequest(c.request), c.text);
        MeterWriteRequest read;
        std::string why;
        // The reader must stop at the NUL. Without that, "junk" would count as text after the end
        // mark and the request would be refused.
        ASSERT_TRUE(ReadMeterWriteRequest(std::string(c.text) + '\0' + "junk", &read, &why))
            << c.text << ": " << why;
        EXPECT_EQ(read.reply_id, c.request.reply_id) << c.text;
        EXPECT_EQ(read.line, c.request.line) << c.text;
        EXPECT_EQ(read.slave, c.request.slave) << c.text;
        EXPECT_EQ(read.function_code, c.request.function_code) << c.text;
        EXPECT_EQ(read.start_register, c.request.start_register) << c.text;
        EXPECT_EQ(read.count, c.request.count) << c.text;
        EXPECT_EQ(read.values, c.request.values) << c.text;
    }
}

// The digit limit and the value limit are separate: "0000FFFF" has eight digits and is accepted
// above, "000000001" is refused for its nine digits although its value is 1, and "10000" is
// refused for its value.
TEST(MeterWriteRequest, TextsThatAreNotTheFormAreRefused) {
    const char* refused[] = {
        "",
        "<,12,5,1,3,>",                   // a read request
        "<,9,1,5,16,40001,2>",            // no value
        "<,9,1,5,16,40001,2,>",           // an empty value
        "<,9,1,5,16,40001,2,10,20",       // no end mark
        "<,9,1,5,16,40001,2,10,20>x",     // text after the end mark
        "<,9,1,5,16,40001,2,10,,20>",     // an empty value between two
        "<,9,1,5,16,40001,2,1G>",         // not hexadecimal
        "<,9,1,5,16,40001,2,10000>",      // above FFFF
        "<,9,1,5,16,40001,2,000000001>",  // more than 8 digits
        "<,9,1,5,16,40001,2,-1>",
        "<,9, 1,5,16,40001,2,10>",  // a blank in a number
        "<,9,1x,5,16,40001,2,10>",
        "<,9,1,5,16,99999999999,2,10>",  // beyond 32 bits
        "[,9,1,5,16,40001,2,10>",
    };
    for (const char* text : refused) {
        MeterWriteRequest read;
        // A marker no row contains, so the check below shows that a refused text leaves the
        // caller's request untouched.
        read.line = 77;
        std::string why;
        EXPECT_FALSE(ReadMeterWriteRequest(text, &read, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(read.line, 77) << text;  // left as it was
    }
}

// The fault depends on how far the reading got. Without six whole numbers the text is not a write
// request at all. With six but nothing after them there is no value. After that, the reason names
// the value field, counted from 1.
TEST(MeterWriteRequest, EachFaultIsReportedInTheMeterPollersWords) {
    using F = MeterWriteFault;
    const std::string not_form =
        "not a write request: six whole numbers must follow the start mark";
    // The end mark counts only as the last character of the text. In "2>,10>" the sixth field is
    // therefore "2>", which is no number, and in "10>,20>" the first value is "10>", which is not
    // hexadecimal. In "20>x" the mark is likewise part of the value.
    const struct {
        const char* text;
        F fault;
        std::string why;
        std::vector<std::string> values_before;  // the values read ahead of the fault
    } cases[] = {
        {"", F::kNotWriteForm, not_form, {}},
        {"[,9,1,5,16,40001,2,10>", F::kNotWriteForm, not_form, {}},
        {"<,9, 1,5,16,40001,2,10>", F::kNotWriteForm, not_form, {}},
        {"<,9,1x,5,16,40001,2,10>", F::kNotWriteForm, not_form, {}},
        {"<,9,1,5,16,99999999999,2,10>", F::kNotWriteForm, not_form, {}},
        {"<,9,1,5,16,40001,2>,10>", F::kNotWriteForm, not_form, {}},
        {"<,12,5,1,3,>", F::kNotWriteForm, not_form, {}},
        {"<,9,1,5,16,40001,2>", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2,>", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2,", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2,,10>", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2,>,10>", F::kNoValue, "no value to write", {}},
        {"<,9,1,5,16,40001,2,10,,20>", F::kEmptyValue, "value field 2 is empty", {"10"}},
        {"<,9,1,5,16,40001,2,10,>", F::kEmptyValue, "value field 2 is empty", {"10"}},
        {"<,9,1,5,16,40001,2,1G>", F::kNotHexValue, "value field 1 is not hexadecimal 0..FFFF", {}},
        {"<,9,1,5,16,40001,2,>>", F::kNotHexValue, "value field 1 is not hexadecimal 0..FFFF", {}},
        {"<,9,1,5,16,40001,2,-1>", F::kNotHexValue, "value field 1 is not hexadecimal 0..FFFF", {}},
        {"<,9,1,5,16,40001,2,10>,20>",
         F::kNotHexValue,
         "value field 1 is not hexadecimal 0..FFFF",
         {}},
        {"<,9,1,5,16,40001,2,10,10000>",
         F::kNotHexValue,
         "value field 2 is not hexadecimal 0..FFFF",
         {"10"}},
        {"<,9,1,5,16,40001,2,10,20>x",
         F::kNotHexValue,
         "value field 2 is not hexadecimal 0..FFFF",
         {"10"}},
        {"<,9,1,5,16,40001,2,10,20",
         F::kNoEndMark,
         "value field 2 is not closed by the end mark",
         {"10", "20"}},
    };
    for (const auto& c : cases) {
        const MeterWriteReading read = ReadMeterWriteFields(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text;
        EXPECT_EQ(read.why, c.why) << c.text;
        // Values ahead of the fault are kept: "10,,20" leaves only "10", while a missing end mark
        // is noticed after both values were read and leaves "10" and "20".
        EXPECT_EQ(read.request.values, c.values_before) << c.text;
        // Without six whole numbers the number fields have no agreed content, so they are not
        // compared for these rows.
        if (c.fault == F::kNotWriteForm)
            continue;
        // A fault among the values still gives the numbers.
        EXPECT_EQ(read.request.line, 1) << c.text;
        EXPECT_EQ(read.request.start_register, 40001) << c.text;
        EXPECT_EQ(read.request.count, 2) << c.text;
        std::string why;
        // Both readers must give the same reason for the same text, so a change of wording in one
        // has to reach the other.
        MeterWriteRequest unread;
        EXPECT_FALSE(ReadMeterWriteRequest(c.text, &unread, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    // The count field says 2 but three values follow, and the reading has no fault: this reader
    // does not hold the number of values to the count.
    const MeterWriteReading whole = ReadMeterWriteFields("<,9,1,5,16,40001,2,10,fF,0>");
    EXPECT_EQ(whole.fault, F::kNone);
    EXPECT_EQ(whole.why, "");
    EXPECT_EQ(whole.request.values, (std::vector<std::string>{"10", "fF", "0"}));
}

TEST(ReadAllRequest, WhatTheWriterWritesIsReadBackAndNothingElse) {
    // Zero and negative ids are valid, so the reader signals refusal with nullopt and not with a
    // special number.
    for (int32_t id : {0, 19, -4, 2147483647}) {
        EXPECT_EQ(ReadReadAllRequest(WriteReadAllRequest(id)), id);
    }
    // The field after the start mark is a bare tab; the table below shows that a blank in its
    // place is refused.
    EXPECT_EQ(WriteReadAllRequest(19), "\"<\",\t,19,\">\"");
    const char* refused[] = {
        "",
        "\"<\",\t,,\">\"",
        "\"<\",\t,1,2,\">\"",
        "\"<\", ,19,\">\"",
        "\"<\",\t,19,\">",
        "<,\t,19,\">\"",
        "\"<\",\t,19x,\">\"",
        "\"<\",\t,19,\">\"x",
    };
    for (const char* text : refused) {
        EXPECT_EQ(ReadReadAllRequest(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace gw::records
