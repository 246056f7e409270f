// Which source a received topic feeds: the subscribe slots of the six
// sources (CorvaneMqtt.cfg SubscribeTopic1 ... SubscribeTopic20), their alarm
// slots, and the sources that are not enabled.
#include "collector/dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collector/send_gate.h"

namespace {

std::string Slot(int n) {
    return "IOCard1/slot" + std::to_string(n);
}

// Every slot holds its own topic and every source is enabled.
std::unique_ptr<CorvaneMainStructure> AllEnabled() {
    auto s = std::make_unique<CorvaneMainStructure>();
    for (int n = 1; n <= 20; ++n)
        s->CorvaneMqttTopics.i8_SubscribeTopics[n - 1] = Slot(n);
    CorvaneSourcesConfigT& c = s->CorvaneSourcesConfig;
    c.i32_DataSourcesEnableFlags[AIO] = 1;
    c.i32_DataSourcesEnableFlags[DIO] = 1;
    c.i32_DataSourcesEnableFlags[TEMPERATURE] = 1;
    c.i32_DataSourcesRS485EnableFlags[RS485Line2] = 1;  // any line enables RS485
    c.i32_DataSourcesRS232EnableFlags[RS232Line1] = 1;
    c.i32_DataSourcesSNMPEnableFlags[SNMPLine1] = 1;
    return s;
}

std::string Feeds(const CorvaneMainStructure& s, const std::string& topic) {
    std::string text;
    for (const CorvaneFeed& f : SourcesFedBy(s, topic))
        text += std::string(text.empty() ? "" : " ") + gw::records::SourceName(f.src) +
                (f.alarm ? "(alarm)" : "");
    return text;
}

TEST(CollectorDispatch, EachSlotFeedsItsSource) {
    const auto s = AllEnabled();
    struct Case {
        int slot;
        const char* feeds;
    };
    const Case cases[] = {
        {1, "AIO"},
        {4, "AIO(alarm)"},
        {2, "DIO"},
        {3, "DIO(alarm)"},
        {7, "TEMPERATURE"},
        {16, "TEMPERATURE(alarm)"},
        {5, "RS485"},
        {6, "RS485"},
        {9, "RS485(alarm)"},
        {8, "RS232"},
        {10, "SNMP"},
        {20, "SNMP(alarm)"},
        // acknowledgements and the slots no source reads
        {11, ""},
        {12, ""},
        {13, ""},
        {14, ""},
        {15, ""},
        {17, ""},
        {18, ""},
        {19, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feeds(*s, Slot(c.slot)), c.feeds) << "SubscribeTopic" << c.slot;
    EXPECT_EQ(Feeds(*s, "IOCard1/other"), "");
}

TEST(CollectorDispatch, OnlyEnabledSourcesAreFedAndASharedTopicFeedsBoth) {
    auto s = AllEnabled();
    s->CorvaneSourcesConfig.i32_DataSourcesEnableFlags[AIO] = 0;
    s->CorvaneSourcesConfig.i32_DataSourcesRS485EnableFlags[RS485Line2] = 0;
    EXPECT_EQ(Feeds(*s, Slot(1)), "");
    EXPECT_EQ(Feeds(*s, Slot(9)), "");

    s->CorvaneMqttTopics.i8_SubscribeTopics[8 - 1] = Slot(2);  // RS232 shares DIO's topic
    EXPECT_EQ(Feeds(*s, Slot(2)), "DIO RS232");

    s->CorvaneMqttTopics.i8_SubscribeTopics[2 - 1].clear();  // an empty slot feeds nothing
    s->CorvaneMqttTopics.i8_SubscribeTopics[8 - 1].clear();
    EXPECT_EQ(Feeds(*s, ""), "");
}

// The send gate. Every handled message opens it; the readers of a pass close
// it so that the next pass follows the next message. A message handled while
// a pass runs (two acknowledgements releasing a source, say) has opened it
// for the pass after: the closes of the running pass's later readers (the
// polled sources with nothing to send) leave it open. Without a message since
// the pass tested the gate, a reader's close stands.
TEST(CollectorSendGate, AMessageHandledDuringAPassIsNotUndoneByThatPass) {
    auto s = AllEnabled();
    auto message = [&] { HandleCorvaneMessage(s.get(), "IOCard1/other", "x", 1); };
    ResetSendGate();
    EXPECT_FALSE(SendGateOpenForPass()) << "nothing goes before the first message";
    message();

    ASSERT_TRUE(SendGateOpenForPass());  // pass 1: AIO publishes its row
    message();                           // the two forwarders' acknowledgements
    message();
    CloseSendGateAfterRead();  // RS485: no unsent row
    CloseSendGateAfterRead();  // SNMP: no unsent row
    ASSERT_TRUE(SendGateOpenForPass()) << "pass 2 follows the acknowledgements";

    CloseSendGateAfterRead();  // no message since pass 2 began
    EXPECT_FALSE(SendGateOpenForPass());
    EXPECT_FALSE(SendGateOpenForPass()) << "the gate stays closed until the next message";
    message();
    EXPECT_TRUE(SendGateOpenForPass());

    // A record insert closes the gate until its end, whatever the pass.
    CloseSendGateForInsert();
    EXPECT_FALSE(SendGateOpenForPass());
    OpenSendGate();
    EXPECT_TRUE(SendGateOpenForPass());
}

}  // namespace
