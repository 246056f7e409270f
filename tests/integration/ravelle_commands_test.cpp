// Ravelle's commands against a real broker: the exact message each command
// publishes and the exact CommandResponse, the invalid forms answered at
// once with nothing published or run, a retained command ignored, the
// board's system actions run once through their stand-ins, and the process
// frame (second instance, SIGTERM, a bad subscribe topic).
#include <csignal>

#include "tests/integration/ravelle_rig.h"

namespace ravelle {
namespace {

using namespace gwtest;

class RavelleCommands : public RavelleRig {
  protected:
    void SetUp() override {
        RavelleRig::SetUp();
        if (HasFatalFailure())
            return;
        StartRavelle(ravelle, broker);
    }
};

TEST_F(RavelleCommands, EachCommandPublishesItsMessageAndAnswers) {
    struct Case {
        const char* command_topic;
        const char* payload;
        const char* out_topic;  // nullptr: nothing published
        std::string out;
        int reply_id;
        const char* result;
    } cases[] = {
        {kEreqCommand, "<,18,READIO-3-1,>", topic::kEreqAIORequest, "<,0,1,18,>", 18,
         "READIO=SUCCESS"},
        {kEreqCommand, "<,300,READIO-1-2,>", topic::kEreqDIORequest, "<,0,2,300,>", 44,
         "READIO=SUCCESS"},
        {kIreqCommand, "<,19,READIO-2-3,>", topic::kIreqDIORequest, "<,1,3,19,>", 19,
         "READIO=SUCCESS"},
        {kIreqCommand, "<,17,READIO-6-1,>", topic::kIreqAIORequest, "<,3,1,17,>", 17,
         "READIO=SUCCESS"},
        {kEreqCommand, "<,20,READRS485Data-1-5,>", kEreqMeterRequest, "<,12,20,1,5,>", 20,
         "READRS485Data=SUCCESS"},
        {kIreqCommand, "<,21,READRS485Data-2,>", kIreqMeterRequest, "<,12,21,2,0,>", 21,
         "READRS485Data=INVALID_COMMAND"},
        {kEreqCommand, "<,9,WriteRS485Data-1-5-16-100-2-#10#20,>", kEreqMeterRequest,
         "<,9,1,5,16,100,2,10,20>", 9, "WRITERS485Data=SUCCESS"},
        {kEreqCommand, "<,22,SETAO-1-12.5,>", topic::kEreqAIOControlData, Nul("<,4,1,12.50,0,>"),
         22, "SETAO=SUCCESS"},
        {kIreqCommand, "<,23,SETAO-1-2,>", nullptr, "", 23, "SETAO=FAIL"},
        {kIreqCommand, "<,24,READALL,>", topic::kEreqALLRequest, "\"<\",\t,24,\">\"", 24,
         "READALL=SUCCESS"},
        {kEreqCommand, "<,25,DO-2-1,>", topic::kEreqDIORequest, Nul("<,2,2,1,0,>"), 25,
         "DO=SUCCESS"},
        {kIreqCommand, "<,26,DO-4-0,>", topic::kIreqDIORequest, Nul("<,2,4,0,0,>"), 26,
         "DO=SUCCESS"},
        {kEreqCommand, "<,27,MYDOCMD,>", nullptr, "", 27, "DO=FAIL"},
        {kEreqCommand, "<,28,DO-257-1,>", nullptr, "", 28, "DO=FAIL"},
    };
    for (const Case& c : cases) {
        const size_t before = Published().size();
        ASSERT_TRUE(Command(c.payload, c.command_topic));
        const bool external = std::string(c.command_topic) == kEreqCommand;
        const std::string reply = Response(external ? kEreqResponse : kIreqResponse);
        EXPECT_TRUE(IsResponse(reply, c.reply_id, c.result)) << c.payload << " -> " << reply;
        // The request goes out before the response.
        const auto published = Published();
        std::vector<MqttMessage> fresh(published.begin() + static_cast<long>(before),
                                       published.end());
        // Only the response on its topic, and the expected request, if any.
        size_t expected = 1 + (c.out_topic != nullptr ? 1 : 0);
        ASSERT_EQ(fresh.size(), expected) << c.payload;
        if (c.out_topic != nullptr) {
            EXPECT_EQ(fresh[0].topic, c.out_topic) << c.payload;
            EXPECT_EQ(fresh[0].payload, c.out) << c.payload;
        }
    }
    // UPGRADE and unknown words: no reply (a later command's reply is next).
    ASSERT_TRUE(Command("<,29,UPGRADE,>"));
    ASSERT_TRUE(Command("<,30,WRITERS485Data-1-2,>"));
    ASSERT_TRUE(Command("<,31,READIO-1-1,>"));
    EXPECT_TRUE(IsResponse(Response(), 31, "READIO=SUCCESS"));
}

TEST_F(RavelleCommands, InvalidFormsAreAnsweredAndNothingIsPublishedOrRun) {
    struct Case {
        const char* payload;
        int reply_id;
        const char* result;
    } cases[] = {
        {"<,1,SYS_REBOOT=3,>", 1, "SYS_REBOOT=INVALID_COMMAND"},
        {"<,2,SYS_REBOOT=257,>", 2, "SYS_REBOOT=INVALID_COMMAND"},
        {"<,3,SYS_REBOOT=258,>", 3, "SYS_REBOOT=INVALID_COMMAND"},
        {"<,4,SIM_SWITCH=258,>", 4, "SIM_SWITCH=INVALID_COMMAND"},
        {"<,5,SIM_SWITCH=0,>", 5, "SIM_SWITCH=INVALID_COMMAND"},
        {"<,6,RELAY-0,>", 6, "RELAY=INVALID_COMMAND"},
        {"<,7,RELAY-5-0,>", 7, "RELAY=INVALID_COMMAND"},
        {"<,8,RELAY-257-0,>", 8, "RELAY=INVALID_COMMAND"},
        {"<,9,RELAY-1-5,>", 9, "RELAY=INVALID_COMMAND"},
        {"<,10,RELAY-1-2-300,>", 10, "RELAY=INVALID_COMMAND"},
        {"<,11,READIO-7-1,>", 11, "READIO=INVALID_COMMAND"},
        {"<,12,READIO-259-1,>", 12, "READIO=INVALID_COMMAND"},
        {"<,13,WriteRS485Data-1-5-16-100-2-10#20,>", 13, "WRITERS485Data=INVALID_COMMAND"},
        {"<,14,WriteRS485Data-1-5-16-100,>", 14, "WRITERS485Data=INVALID_COMMAND"},
        {"<,15,WriteRS485Data-1-5-16-100-3-#1#2,>", 15, "WRITERS485Data=INVALID_COMMAND"},
        // A number with anything before, in or after it is no number.
        {"<,17,RELAY-2-0abc,>", 17, "RELAY=INVALID_COMMAND"},
        {"<,18,RELAY- 2-0,>", 18, "RELAY=INVALID_COMMAND"},
        {"<,19,RELAY-3-2-5s,>", 19, "RELAY=INVALID_COMMAND"},
        {"<,20,READIO-1-4.9,>", 20, "READIO=INVALID_COMMAND"},
        {"<,21,SETAO-1-2.5abc,>", 21, "SETAO=INVALID_COMMAND"},
        {"<,22,SYS_REBOOT=1abc,>", 22, "SYS_REBOOT=INVALID_COMMAND"},
        {"<,23,SIM_SWITCH=2;reboot,>", 23, "SIM_SWITCH=INVALID_COMMAND"},
        {"<,24,READRS485Data-1-5x,>", 24, "READRS485Data=INVALID_COMMAND"},
        {"<,25,WriteRS485Data-1-5-16-100x-1-#1,>", 25, "WRITERS485Data=INVALID_COMMAND"},
        {"<,26,DO-1-1x,>", 26, "DO=FAIL"},
        {"<,27,DO-1-1;touch x,>", 27, "DO=FAIL"},
        {"<,29,WriteRS485Data-1-5-16-100-1-#5;touch x,>", 29, "WRITERS485Data=INVALID_COMMAND"},
        // A request id that is no number: refused, answered with id 0.
        {"<,2x,SYS_REBOOT=2,>", 0, "SYS_REBOOT=INVALID_COMMAND"},
        {"<,,RELAY-1-0,>", 0, "RELAY=INVALID_COMMAND"},
        {"<, 28,READIO-1-1,>", 0, "READIO=INVALID_COMMAND"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Command(c.payload));
        const std::string reply = Response();
        EXPECT_TRUE(IsResponse(reply, c.reply_id, c.result)) << c.payload << " -> " << reply;
    }
    // A valid relay command as the barrier: its switching is the only
    // ControlData, its result the only RELAY result.
    ASSERT_TRUE(Command("<,16,RELAY-4-1,>"));
    EXPECT_TRUE(IsResponse(Response(), 0, "RELAY=SUCCESS"));
    const auto published = Published();
    ASSERT_EQ(published.size(), std::size(cases) + 2);
    for (const MqttMessage& m : published) {
        if (m.topic != kEreqResponse) {
            EXPECT_EQ(m.topic, kEreqControl);
            EXPECT_EQ(m.payload, Nul("<,2,4,0,0,>"));
        }
    }
    // Each refused command left one row with status 0, the barrier its
    // completion row.
    EXPECT_EQ(Sql("select count(*) from Ravelle_table where Status = 0"),
              std::to_string(std::size(cases) + 1));
    EXPECT_FALSE(root.Exists(kBoardActions));
    EXPECT_TRUE(ravelle.Running());
}

TEST_F(RavelleCommands, SystemActionsRunTheirProgramOnceAfterThePause) {
    // The power-recycle script missing: nothing to start, FAIL at once.
    ASSERT_EQ(std::remove(root.Path(kPowerRecycle).c_str()), 0);
    ASSERT_TRUE(Command("<,49,SYS_REBOOT=1,>"));
    EXPECT_TRUE(IsResponse(Response(), 49, "SYS_REBOOT=FAIL"));

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(Command("<,50,SYS_REBOOT=2,>"));
    ASSERT_TRUE(Command("<,51,SIM_SWITCH=1,>", kIreqCommand));
    // The network thread is not held by the pause: a command between is answered.
    ASSERT_TRUE(Command("<,52,READIO-1-1,>"));
    EXPECT_TRUE(IsResponse(Response(), 52, "READIO=SUCCESS"));
    EXPECT_FALSE(root.Exists(kBoardActions));
    EXPECT_TRUE(IsResponse(Response(), 50, "SYS_REBOOT=SUCCESS"));
    EXPECT_TRUE(IsResponse(Response(kIreqResponse), 51, "SIM_SWITCH=SUCCESS"));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(9900));
    ASSERT_TRUE(WaitUntil(
        [&] { return CountOccurrences(root.Read(kBoardActions).value_or(""), "\n") == 2; }));
    const std::string actions = root.Read(kBoardActions).value_or("");
    EXPECT_EQ(CountOccurrences(actions, root.Path(kReboot) + " \n"), 1) << actions;
    EXPECT_EQ(CountOccurrences(actions, root.Path(kSimSwitch) + " 1\n"), 1) << actions;
    // Each command left its row before the pause.
    EXPECT_EQ(Sql("select Record, Status from Ravelle_table where Record like '%=%' order by 1"),
              "<,49,SYS_REBOOT=1,>|0\n<,50,SYS_REBOOT=2,>|0\n<,51,SIM_SWITCH=1,>|0");
}

// Published while Ravelle is away, a retained command waits in its session
// like any other and is carried out once; the retained copy the broker hands
// out again on every subscription is never acted on, at this start or a later
// one.
TEST_F(RavelleCommands, RetainedCommandIsIgnored) {
    ravelle.Stop();
    ASSERT_TRUE(cap.Publish(kEreqCommand, "<,40,READIO-1-1,>", 1, true));
    Process restarted;
    StartRavelle(restarted, broker);
    EXPECT_TRUE(restarted.WaitForOutputLine("Retained command ignored"));
    EXPECT_TRUE(IsResponse(Response(), 40, "READIO=SUCCESS"));
    ASSERT_TRUE(Command("<,41,READIO-1-2,>"));
    EXPECT_TRUE(IsResponse(Response(), 41, "READIO=SUCCESS"));
    restarted.Stop();

    Process again;
    StartRavelle(again, broker);
    EXPECT_TRUE(again.WaitForOutputLine("Retained command ignored"));
    ASSERT_TRUE(Command("<,42,READIO-1-2,>"));
    EXPECT_TRUE(IsResponse(Response(), 42, "READIO=SUCCESS"));
    EXPECT_EQ(cap.Count(kEreqResponse), 3u);
    EXPECT_EQ(Sql("select count(*) from Ravelle_table where Record like '%,40,%'"), "1");
    ASSERT_TRUE(cap.Publish(kEreqCommand, "", 1, true));  // clear the retained message
    again.Stop();
}

TEST_F(RavelleCommands, SecondInstanceEndsAndSigtermEndsWithZero) {
    Process second;
    ASSERT_TRUE(second.Start("Ravelle"));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
    EXPECT_NE(root.Read(kLog).value_or("").find("Ravelle Started As Client"), std::string::npos);
    ASSERT_TRUE(ravelle.Signal(SIGTERM));
    const auto ended = ravelle.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, (ExitStatus{true, 0, 0}));

    // A misplaced wildcard in a subscribe topic ends the start before any connect.
    Set(kTopicsCfg, "SubscribeTopic2", "\"IOCard1/#/Command\"");
    Process bad;
    ASSERT_TRUE(bad.Start("Ravelle"));
    const auto failed = bad.WaitForExit();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(*failed, (ExitStatus{true, 255, 0}));
    EXPECT_NE(bad.Stdout().find("Failure: mosquitto_client_topic_check:CLIENT_SUB"),
              std::string::npos);
}

// A command whose request or control message the client refuses (its topic
// holds a wildcard) is answered FAIL, never SUCCESS, and nothing but the
// answers goes out.
TEST_F(RavelleRig, ARefusedPublishIsAnsweredFail) {
    for (const char* key : {"ExternalDIOControlPublishTopic", "ExternalAIOControlPublishTopic",
                            "ExternalRS485RequestPublishTopic", "ExternalDIORequestPublishTopic",
                            "ExternalAIORequestPublishTopic", "ExternalALLRequestPublishTopic"})
        Set(kTopicsCfg, key, "\"IOCard1/K736/EREQ/#\"");
    StartRavelle(ravelle, broker);
    struct Case {
        const char* payload;
        int reply_id;
        const char* result;
    } cases[] = {
        {"<,1,READIO-1-1,>", 1, "READIO=FAIL"},
        {"<,2,READIO-4-2,>", 2, "READIO=FAIL"},
        {"<,3,READRS485Data-1-5,>", 3, "READRS485Data=FAIL"},
        {"<,4,WriteRS485Data-1-5-16-100-2-#10#20,>", 4, "WRITERS485Data=FAIL"},
        {"<,5,SETAO-1-12.5,>", 5, "SETAO=FAIL"},
        {"<,6,READALL,>", 6, "READALL=FAIL"},
        {"<,7,DO-2-1,>", 7, "DO=FAIL"},
        // The RELAY result carries request id 0 whatever the command's.
        {"<,8,RELAY-1-0,>", 0, "RELAY=FAIL"},
        {"<,9,RELAY-2-1,>", 0, "RELAY=FAIL"},
        {"<,10,RELAY-3-2-5,>", 0, "RELAY=FAIL"},
        {"<,11,RELAY-4-3-5,>", 0, "RELAY=FAIL"},
        {"<,12,RELAY-1-4-2-2,>", 0, "RELAY=FAIL"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Command(c.payload));
        const std::string reply = Response();
        EXPECT_TRUE(IsResponse(reply, c.reply_id, c.result)) << c.payload << " -> " << reply;
    }
    for (const MqttMessage& m : Published())
        EXPECT_EQ(m.topic, kEreqResponse) << m.payload;
    EXPECT_TRUE(ravelle.Running());
}

// A payload carrying control bytes and NULs is printed and logged in its
// visible form: nothing Ravelle writes holds a NUL or a raw control byte.
TEST_F(RavelleCommands, BinaryPayloadsArePrintedVisibly) {
    const std::string payload = std::string("<,60,READIO-1-1,\x01\x1b[2J\xff,>") +
                                std::string(1, '\0') + "tail\x02" + std::string(1, '\0');
    ASSERT_TRUE(Command(payload));
    EXPECT_TRUE(IsResponse(Response(), 60, "READIO=SUCCESS"));
    ASSERT_TRUE(Command(std::string("<,61,\x07NOSUCHWORD\x00,>", 19)));
    ASSERT_TRUE(Command("<,62,READIO-1-1,>"));  // a barrier
    EXPECT_TRUE(IsResponse(Response(), 62, "READIO=SUCCESS"));
    const std::string out = ravelle.Stdout() + ravelle.Stderr();
    const std::string log = root.Read(kLog).value_or("");
    for (const std::string* text : {&out, &log}) {
        for (const char raw : {'\0', '\x01', '\x02', '\x07', '\x1b', '\xff'})
            EXPECT_EQ(text->find(raw), std::string::npos) << "raw byte " << int(raw);
    }
    EXPECT_NE(out.find("READIO-1-1,\\x01\\x1B[2J\\xFF,>\\x00tail\\x02\\x00"), std::string::npos);
    EXPECT_NE(log.find("READIO-1-1,\\x01\\x1B[2J\\xFF,>"), std::string::npos) << log;
    EXPECT_NE(out.find(",\\x07NOSUCHWORD"), std::string::npos);
}

// A payload far longer than any command is printed and logged cut.
TEST_F(RavelleCommands, LongPayloadIsPrintedAndLoggedCut) {
    constexpr size_t kShownPayloadChars = 600;
    ASSERT_TRUE(Command("<,63,READIO-1-1," + std::string(100000, 'x') + ",>"));
    EXPECT_TRUE(IsResponse(Response(), 63, "READIO=SUCCESS"));
    const std::string out = ravelle.Stdout();
    const std::string log = root.Read(kLog).value_or("");
    const std::string longer(kShownPayloadChars, 'x');
    for (const std::string* text : {&out, &log}) {
        EXPECT_EQ(text->find(longer), std::string::npos);
        EXPECT_NE(text->find(std::string(kShownPayloadChars - 20, 'x') + "..."), std::string::npos);
    }
}

}  // namespace
}  // namespace ravelle
