// The analog service's message texts, byte for byte.
#include <gtest/gtest.h>

#include "ai_service/ai_messages.h"
#include "ai_service/ai_records.h"

namespace {

using namespace gw::ai;

// The marks are given here without quotes; the builders add the quotes found in the expected
// texts.
IOPubConfig Marks() {
    IOPubConfig c;
    c.OverallRecordstartmark = "<";
    c.OverallRecordendmark = ">";
    c.ui16_NoOfInput = 2;
    return c;
}

IOPubData Data(uint8_t type, float v1, float v2, uint8_t status) {
    IOPubData d;
    d.ui8_SrcId = "K718";
    d.ui8_RecordType = type;
    d.ui8_ReadStatus = status;
    d.f32_AIValue[0] = v1;
    d.f32_AIValue[1] = v2;
    // Only input 1 gets a raw value of its own, so a raw reply for it shows 0.45, which differs
    // from its converted value.
    d.f32_AIRawValue[0] = 0.45f;
    d.i8_TimeStamp = "2024-03-04 10:20:30";
    d.ui8_TxTimeStamp = "0000-00-00 00:00:00";
    return d;
}

TEST(AnalogRecords, RecordsAndEventsByteForByte) {
    const IOPubConfig c = Marks();
    const IOPubData d = Data(0, 4.5f, 88.88f, 'U');
    // The status character goes out as its hexadecimal code: 'U' is 0x55 and gives 55, 'f' is 0x66
    // and gives 66. The record type is a bare number in this record but quoted in the alarm
    // record, and receivers see that difference.
    EXPECT_EQ(BuildAIORecord(c, d, 42, JoinAIValues(d, 2)),
              "\"<\",\"K718\",0,42,55,\"4.50_88.88\",\"2024-03-04 10:20:30\",0,"
              "\"0000-00-00 00:00:00\",\">\"");
    const IOPubData failed = Data(2, 99.99f, 99.99f, 'f');
    EXPECT_EQ(BuildAIOAlarmRecord(c, failed, 1001, JoinAIValues(failed, 2)),
              "\"<\",\"K718\",\"2\",1001,66,\"99.99_99.99\",\"2024-03-04 10:20:30\",0,"
              "\"0000-00-00 00:00:00\",\">\"");
    // PackAIValues puts the quotes around the joined values itself, so no inputs still give a
    // quoted empty field and the number of fields stays the same.
    EXPECT_EQ(PackAIValues(Data(0, -0.01f, 0, 0), 1), "\"-0.01\"");
    EXPECT_EQ(PackAIValues(d, 0), "\"\"");

    HealthEventPubData h{1, 101, 1, "2024-03-04 10:20:30"};
    // This call takes no configuration, so its marks do not come from the marks set in c.
    EXPECT_EQ(PackHealthEventData(h), "\"<\",1,101,1,\"2024-03-04 10:20:30\",\">\"");
}

TEST(AnalogRecords, RepliesByKindAndNumber) {
    const IOPubData d = Data(3, 4.5f, 2.25f, 'U');
    // The kind picks the name: 0 raw input, 1 raw output, 2 converted input, 3 converted output.
    // Outputs, input 3 and the unknown kind 7 have no reading here and answer 88.88; kind 7 also
    // gets an empty name, yet the reply keeps all its fields.
    const struct {
        int32_t kind, number;
        const char* text;
    } cases[] = {
        {0, 1, "\"<\",\"K718\",\"REQ5\",\"RAW_AI1\",\"0.45\",\"2024-03-04 10:20:30\",\">\""},
        {1, 1, "\"<\",\"K718\",\"REQ5\",\"RAW_AO1\",\"88.88\",\"2024-03-04 10:20:30\",\">\""},
        {2, 2, "\"<\",\"K718\",\"REQ5\",\"CONVERTED_AI2\",\"2.25\",\"2024-03-04 10:20:30\",\">\""},
        {2, 3, "\"<\",\"K718\",\"REQ5\",\"CONVERTED_AI3\",\"88.88\",\"2024-03-04 10:20:30\",\">\""},
        {3, 1, "\"<\",\"K718\",\"REQ5\",\"CONVERTED_AO1\",\"88.88\",\"2024-03-04 10:20:30\",\">\""},
        {7, 1, "\"<\",\"K718\",\"REQ5\",\"\",\"88.88\",\"2024-03-04 10:20:30\",\">\""},
    };
    for (const auto& c : cases) {
        // The last member is the request number, which the reply returns as REQ5 so that the
        // sender can match it.
        AIRequest r{true, c.kind, c.number, 5};
        EXPECT_EQ(BuildAIPerRequestReply(PerRequestReply(d, r)), c.text);
    }
}

TEST(AnalogRecords, BurstTextsStayWholeAndBounded) {
    const float a[3] = {1.2f, 1.25f, 123456.0f};
    const float b[3] = {3.4f, 3.38f, 0.0f};
    // Starting from true shows that a text that fits sets the flag back to false.
    bool cut = true;
    EXPECT_EQ(BurstValueText(a, b, 2, true, true, 1700, &cut), "1.20-3.40-1.25-3.38");
    EXPECT_FALSE(cut);
    EXPECT_EQ(BurstValueText(a, b, 2, false, true, 1800, &cut), "3.40-3.38");
    EXPECT_EQ(BurstValueText(a, b, 0, true, true, 1800, &cut), "");
    EXPECT_EQ(BurstValueText(a, b, 3, true, false, 1800, &cut), "1.20-1.25-123456.00");
    // "1.20-3.40" takes 9 characters and "-1.25" would make it 14, over the limit of 12. The text
    // ends after the last whole value, with no part of a number and no trailing dash.
    EXPECT_EQ(BurstValueText(a, b, 3, true, true, 12, &cut), "1.20-3.40");
    EXPECT_TRUE(cut);
}

TEST(AnalogMessages, TopicKinds) {
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/IREQ/AIOControlData"), AITopicKind::kControl);
    // Both request topics end in AIORequest, so the EREQ or IREQ level before it decides between
    // external and internal. A topic that fits none of the known forms is kOther.
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/EREQ/AIORequest"), AITopicKind::kExternalRequest);
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/IREQ/AIORequest"), AITopicKind::kInternalRequest);
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/C/AppDataReq"), AITopicKind::kAppDataRequest);
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/D/DIOData"), AITopicKind::kOther);
}

}  // namespace
