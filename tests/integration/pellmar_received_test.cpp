// What Pellmar receives is outside input: numbers at the ends of 32 bits on
// every request topic are checked before any arithmetic on them, and the
// bytes of a payload reach its output and log only in visible form, cut.
#include "tests/integration/pellmar_rig.h"

namespace pellmar_it {
namespace {

using namespace gwtest;

class PellmarReceived : public PellmarRig {
  protected:
    void SetUp() override {
        PellmarRig::SetUp();
        if (HasFatalFailure())
            return;
        WriteDevices({{1, 1, 1, 0, {{40001, 1, 3}}, ""}, {1, 2, 2, 0, {{40001, 1, 3}}, ""}});
        StartPellmar(pellmar);
    }

    // Publishes `payload` on `topic` and waits until the poller has printed it.
    void Send(const std::string& topic, const std::string& payload) {
        const int before = pellmar.CountOutput("message arrived");
        ASSERT_TRUE(cap.Publish(topic, payload, 1));
        ASSERT_TRUE(pellmar.WaitForOutputLine("message arrived", kMustCome, before + 1));
    }
};

TEST_F(PellmarReceived, NumbersAtThe32BitEndsAreRefusedAndTheNextRequestIsServed) {
    const struct {
        const char* topic;
        const char* payload;
        const char* refusal;  // the refusal printed, "" when the request is ignored
    } cases[] = {
        {kAlarmPacketTopic, "<,-2147483648,1,1,1,3,>",
         "AppDataMultiReqAlarm refused: meter -2147483648 is not a meter of line 1"},
        {kAlarmPacketTopic, "<,2147483647,1,1,1,3,>",
         "AppDataMultiReqAlarm refused: meter 2147483647 is not a meter of line 1"},
        {kAlarmPacketTopic, "<,1,-2147483648,-2147483648,-2147483648,2,>",
         "AppDataMultiReqAlarm refused: line -2147483648 is neither 1 nor 2"},
        {kAlarmPacketTopic, "<,1,2147483647,2147483647,2147483647,2,>",
         "AppDataMultiReqAlarm refused: line 2147483647 is neither 1 nor 2"},
        {kAlarmPacketTopic, "<,2147483648,1,1,1,3,>",
         "AppDataMultiReqAlarm refused: four whole numbers"},
        {kReadReqTopic, "<,12,-2147483648,-2147483648,-2147483648,>",
         "Read request refused: line -2147483648 is neither 1 nor 2"},
        {kReadReqTopic, "<,12,2147483647,1,2147483647,>", ""},
        {kMultiReqTopic, "<,12,-2147483648,-2147483648,>",
         "AppDataMultiReq refused: line -2147483648 is neither 1 nor 2"},
        {kWriteReqTopic, "<,-2147483648,-2147483648,-2147483648,-2147483648,1,1,5>",
         "Write request refused: line -2147483648 is neither 1 nor 2"},
        {kWriteReqTopic, "<,1,1,-2147483648,6,40001,1,5>",
         "Write request refused: slave address -2147483648 is outside 1..247"},
        {kWriteReqTopic, "<,1,1,1,16,40001,-2147483648,5>",
         "Write request refused: count -2147483648 is outside 1..150"},
        {kWriteReqTopic, "<,1,1,1,6,-2147483648,1,5>",
         "Write request refused: start register -2147483648 gives an address outside"},
        {kWriteReqTopic, "<,1,1,1,15,2147483647,1,1>",
         "Write request refused: start register 2147483647 gives an address outside"},
    };
    for (const auto& c : cases) {
        Send(c.topic, c.payload);
        if (*c.refusal != '\0') {
            EXPECT_TRUE(pellmar.WaitForOutputLine(c.refusal)) << c.payload;
        }
    }
    // Still serving: an alarm request for meter 2 is answered.
    ASSERT_TRUE(cap.Publish(kAlarmPacketTopic, "<,2,1,5,0,2,>", 1));
    auto record = cap.WaitFor(kType2Topic);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload.rfind("2,\"GW0001\",2,", 0), 0u) << record->payload;
    EXPECT_NE(record->payload.find(",5,0,\"00\",\"00:00:00\","), std::string::npos);
    EXPECT_EQ(cap.Count(kType2Topic), 1u);
    EXPECT_EQ(cap.Count(kType1Topic), 0u);
    EXPECT_EQ(cap.Count(kType0Topic), 0u);
    EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
    EXPECT_TRUE(pellmar.Running());
    // The rig's tear-down finds no sanitizer report in the daemon's standard error.
}

TEST_F(PellmarReceived, PayloadBytesReachTheOutputVisibleAndCut) {
    // Terminal escapes (clear the screen, set the title) and a long payload.
    const std::string escapes = "\x1b[2J\x1b]0;owned\x07,x";
    const std::string longer = "<," + std::string(2000, '7') + "\x1b[1m";
    Send(kAlarmPacketTopic, escapes);
    Send(kAlarmPacketTopic, longer);
    ASSERT_TRUE(pellmar.WaitForOutputLine("AppDataMultiReqAlarm refused", kMustCome, 2));
    const std::string out = pellmar.Stdout();
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_NE(out.find("payload = <\\x1B[2J\\x1B]0;owned\\x07,x>"), std::string::npos) << out;
    // Cut after 600 characters of what arrived, its length still given whole.
    const std::string cut = "<," + std::string(598, '7') + "...";
    EXPECT_NE(out.find("payload = <" + cut + ">"), std::string::npos);
    EXPECT_NE(out.find("Payload = <" + cut + ">"), std::string::npos);
    EXPECT_EQ(out.find(std::string(599, '7')), std::string::npos);
    EXPECT_NE(out.find("payloadlen = <2006>"), std::string::npos);
    // Each refusal is logged after it is printed.
    EXPECT_TRUE(WaitUntil([&] {
        return CountOccurrences(root.Read(board::kPellmarLog).value_or(""),
                                "AppDataMultiReqAlarm refused") >= 2;
    })) << root.Read(board::kPellmarLog).value_or("");
    const std::string log = root.Read(board::kPellmarLog).value_or("");
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find(std::string(599, '7')), std::string::npos);
}

}  // namespace
}  // namespace pellmar_it
