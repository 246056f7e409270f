// The analog input service (Tamsel) against a real broker, with the
// simulated converter behind its /dev/i2c-1.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "tests/integration/tamsel_rig.h"

using namespace gwtest;
using namespace tamsel;

namespace {

// A data request of the analog inputs' application gives the AIORecord byte
// for byte; another application's request is not this service's; each kind
// of per-value request gives its record and reply; a control message is only
// printed.
TEST_F(TamselRig, RequestsGiveRecordsAndReplies) {
    Start(tamsel);
    ASSERT_TRUE(Publish(kAppDataReq, "<,1,42,>"));
    const std::string record = Next(kAIOData);
    EXPECT_TRUE(Matches(record,
                        "\"<\",\"K718\",0,42,55,\"4.50_1.50\",@,0,"
                        "\"0000-00-00 00:00:00\",\">\""))
        << record;

    // Another application's request id never reaches an analog record.
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,43,>"));
    ASSERT_TRUE(Publish(kAppDataReq, "<,1,44,>"));
    const std::string next = Next(kAIOData);
    EXPECT_NE(next.find(",0,44,55,"), std::string::npos) << next;

    const struct {
        const char* topic;
        const char* payload;
        const char* data_topic;
        const char* reply_topic;
        const char* reply;
    } requests[] = {
        {kEreqRequest, "<,0,1,5,>", kEreqData, kEreqReply,
         "\"<\",\"K718\",\"REQ5\",\"RAW_AI1\",\"0.00\",@,\">\""},
        {kEreqRequest, "<,1,1,6,>", kEreqData, kEreqReply,
         "\"<\",\"K718\",\"REQ6\",\"RAW_AO1\",\"88.88\",@,\">\""},
        {kEreqRequest, "<,2,1,7,>", kEreqData, kEreqReply,
         "\"<\",\"K718\",\"REQ7\",\"CONVERTED_AI1\",\"4.50\",@,\">\""},
        {kIreqRequest, "<,2,2,8,>", kIreqData, kIreqReply,
         "\"<\",\"K718\",\"REQ8\",\"CONVERTED_AI2\",\"1.50\",@,\">\""},
        {kIreqRequest, "<,3,2,9,>", kIreqData, kIreqReply,
         "\"<\",\"K718\",\"REQ9\",\"CONVERTED_AO2\",\"88.88\",@,\">\""},
        {kIreqRequest, "<,2,3,10,>", kIreqData, kIreqReply,
         "\"<\",\"K718\",\"REQ10\",\"CONVERTED_AI3\",\"88.88\",@,\">\""},
        {kEreqRequest, "<,9,1,11,>", kEreqData, kEreqReply,
         "\"<\",\"K718\",\"REQ11\",\"\",\"88.88\",@,\">\""},
        // Without a request id: id 0, never the previous request's.
        {kEreqRequest, "<,2,1,>", kEreqData, kEreqReply,
         "\"<\",\"K718\",\"REQ0\",\"CONVERTED_AI1\",\"4.50\",@,\">\""},
    };
    for (const auto& r : requests) {
        ASSERT_TRUE(Publish(r.topic, r.payload));
        const std::string data = Next(r.data_topic);
        EXPECT_NE(data.find(",3,"), std::string::npos) << data;
        const std::string reply = Next(r.reply_topic);
        EXPECT_TRUE(Matches(reply, r.reply)) << r.payload << " -> " << reply;
    }

    ASSERT_TRUE(Publish(kIreqControl, "<,4,1,12.50,5,>"));
    EXPECT_TRUE(tamsel.WaitForOutputLine("## ControlDataMsg.ui8_RelayWriteValue ## = <12.500000>"));
    EXPECT_TRUE(
        tamsel.WaitForOutputLine(std::string("Topic '") + kIreqControl + "' not subscribed"));
    // SETAO with a value beyond a float: the command processor writes "inf".
    ASSERT_TRUE(Publish(kIreqControl, std::string("<,4,1,inf,5,>") + '\0'));
    EXPECT_TRUE(tamsel.WaitForOutputLine("## ControlDataMsg.ui8_RelayWriteValue ## = <inf>"));
    // Barrier: a record answered after the control message; nothing else came.
    const size_t before = cap.Count();
    EXPECT_NE(Record(50).find(",0,50,"), std::string::npos);
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(), before + 2) << "the request and its record only";
}

// An input crossing its upper threshold gives the event and the alarm record;
// back inside the hysteresis nothing; past it the reset.
TEST_F(TamselRig, ThresholdCrossingsGiveEventsAndAlarmRecords) {
    Start(tamsel);
    ASSERT_TRUE(SetInputs("2.2", "1.5"));  // 22 mA, above 20
    const std::string event = Next(kAIOEvent);
    EXPECT_TRUE(Matches(event, "\"<\",\"K718\",\"AI\",\"AI1\",\"22.00\",@,\">\"")) << event;
    const std::string alarm = Next(kAIOAlarm);
    EXPECT_TRUE(Matches(alarm,
                        "\"<\",\"K718\",\"2\",1001,55,\"22.00_1.50\",@,0,"
                        "\"0000-00-00 00:00:00\",\">\""))
        << alarm;

    ASSERT_TRUE(SetInputs("1.95", "1.5"));  // 19.5 mA: inside the hysteresis of 1
    EXPECT_NE(RecordWith("19.50_1.50"), "<none>");
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kAIOEvent), 1u);

    ASSERT_TRUE(SetInputs("1.8", "1.5"));  // 18 mA: released
    const std::string reset = Next(kAIOEvent);
    EXPECT_TRUE(Matches(reset, "\"<\",\"K718\",\"AI\",\"AI1\",\"18.00\",@,\">\"")) << reset;
    const std::string reset_record = Next(kAIOAlarm);
    EXPECT_NE(reset_record.find("\"2\",1002,55,\"18.00_1.50\""), std::string::npos) << reset_record;
}

// With alarms published only in a window that does not hold now, a crossing
// publishes nothing.
TEST_F(TamselRig, AlarmOutsideItsWindowIsNotPublished) {
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    auto clock = [](int hour) { return "\"" + std::to_string((hour + 24) % 24) + ":00:00\""; };
    Set(kWeb, "AInput1TimeDependency", "1");
    Set(kWeb, "AInput1HolidayCheckStartTime", clock(utc.tm_hour + 2));
    Set(kWeb, "AInput1HolidayCheckEndTime", clock(utc.tm_hour + 3));
    Start(tamsel);
    ASSERT_TRUE(SetInputs("2.2", "1.5"));
    EXPECT_NE(RecordWith("22.00_1.50"), "<none>");
    // Events of a pass go out before the records answering it.
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kAIOEvent), 0u);
    EXPECT_EQ(cap.Count(kAIOAlarm), 0u);
    EXPECT_TRUE(tamsel.WaitForOutputLine("INPUT[1] is in normal Duration"));
}

// A converter that stops answering marks the readings failed and reports the
// health change once per input; recovery reports it again.
TEST_F(TamselRig, ConverterFaultAndRecoveryGiveHealthEvents) {
    Start(tamsel);
    ASSERT_TRUE(SetInputs("0.45", "1.5", "read"));
    for (int k = 0; k < 2; ++k) {
        const std::string health = Next(kHealth);
        EXPECT_TRUE(Matches(health, "\"<\",1,101,1,@,\">\"")) << health;
    }
    const std::string failed = RecordWith("99.99_99.99");
    EXPECT_NE(failed.find(",66,\"99.99_99.99\""), std::string::npos) << failed;

    ASSERT_TRUE(SetInputs("0.45", "1.5"));
    for (int k = 0; k < 2; ++k) {
        const std::string health = Next(kHealth);
        EXPECT_TRUE(Matches(health, "\"<\",1,101,0,@,\">\"")) << health;
    }
    EXPECT_NE(RecordWith("4.50_1.50").find(",55,"), std::string::npos);
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kHealth), 4u);
}

// Burst mode sends records of several samples by itself, negative values as
// 0.00, with request ids wrapping after MaxAppDataReqId + 1.
TEST_F(TamselRig, BurstModeSendsSampleRecords) {
    Set(kWeb, "AInputBurstMode", "1");
    Set(kGeneric, "NoofAISamplesTosend", "3");
    Set(kGeneric, "BurstAIPeriodicInterval", "0");
    Set(kGeneric, "BurstIOReadProcessInterval", "10");
    Set(kGeneric, "MaxAppDataReqId", "1");
    ASSERT_TRUE(SetInputs("0.45", "-0.5"));
    Start(tamsel);
    for (int id : {1, 2, 1}) {
        const std::string record = Next(kAIOData);
        EXPECT_TRUE(Matches(record, "\"<\",\"K718\",0," + std::to_string(id) +
                                        ",55,\"4.50-0.00-4.50-0.00-4.50-0.00\",@,0,"
                                        "\"0000-00-00 00:00:00\",\">\""))
            << record;
    }
}

// A burst pause of 0 is no pause: one input's samples follow each other at
// the converter's pace (its settling time, 50 ms a reading), so ten records
// of ten samples take well under 100 ms a sample. A pause of the loop's
// floor (100 ms) after each would make it 150 ms or more.
TEST_F(TamselRig, BurstPauseOfZeroReadsWithoutAPause) {
    Set(kWeb, "AInputBurstMode", "1");
    Set(kWeb, "AInput2Enable", "0");
    constexpr int kSamples = 10;
    constexpr int kRecords = 10;
    Set(kGeneric, "NoofAISamplesTosend", std::to_string(kSamples));
    Set(kGeneric, "BurstAIPeriodicInterval", "0");
    Set(kGeneric, "BurstIOReadProcessInterval", "0");
    Start(tamsel);
    ASSERT_NE(Next(kAIOData), "<none>");
    const auto first = std::chrono::steady_clock::now();
    for (int k = 0; k < kRecords; ++k) {
        const std::string record = Next(kAIOData);
        ASSERT_TRUE(Matches(record, "\"<\",\"K718\",0," + std::to_string(k + 2) +
                                        ",55,\"4.50-4.50-4.50-4.50-4.50-4.50-4.50-4.50-4.50-"
                                        "4.50\",@,0,\"0000-00-00 00:00:00\",\">\""))
            << record;
    }
    const auto per_sample = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - first) /
                            (kSamples * kRecords);
    EXPECT_LT(per_sample.count(), 100) << "ms a sample";
    EXPECT_EQ(tamsel.CountOutput("BurstIOReadProcessInterval is not set above 0"), 0);
}

// A burst step that reads nothing (no input enabled, or a converter that
// fails at once) does not spin with a burst pause of 0; a missing pause
// takes the loop's floor, said at start.
TEST_F(TamselRig, BurstStepReadingNothingDoesNotSpin) {
    Set(kWeb, "AInputBurstMode", "1");
    Set(kGeneric, "NoofAISamplesTosend", "2");
    Set(kGeneric, "BurstAIPeriodicInterval", "0");
    Set(kGeneric, "BurstIOReadProcessInterval", "0");
    const struct {
        const char* what;
        bool inputs;
        bool converter;
    } cases[] = {{"no input enabled", false, true}, {"no converter", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {"AInput1Enable", "AInput2Enable"}) {
            Set(kWeb, key, c.inputs ? "1" : "0");
        }
        if (!c.converter) {
            ASSERT_EQ(unlink(root.Path(kDevice).c_str()), 0);
        }
        Process p;
        Start(p);
        if (c.converter) {
            EXPECT_EQ(p.CountOutput("Entering ReadAnalogInputs"), 0);
        } else {
            // The failing steps still give records (of the failure value).
            EXPECT_NE(Next(kAIOData).find("\"99.99-99.99-99.99-99.99\""), std::string::npos);
        }
        iosvctest::ExpectNeitherSpinsNorFloods(p);
        ASSERT_TRUE(p.Stop().has_value());
    }
    ASSERT_TRUE(iosvctest::RemoveKey(root, kGeneric, "BurstIOReadProcessInterval"));
    Process p;
    Start(p);
    EXPECT_TRUE(p.WaitForOutputLine(
        iosvctest::FloorWarning("Tamsel", "BurstIOReadProcessInterval") + root.Path(kGeneric)));
    ASSERT_TRUE(p.Stop().has_value());
}

// What the service prints is text: a binary payload on any of its topics is
// shown in a visible form (\xNN), never byte for byte.
TEST_F(TamselRig, OutputIsTextWhateverThePayloads) {
    Start(tamsel);
    const std::string binary("<,2,\x01\xFF\x1B[2J\x00,>", 14);
    ASSERT_TRUE(Publish(kIreqControl, binary));
    ASSERT_TRUE(Publish(kEreqRequest, binary));
    ASSERT_TRUE(Publish(kAppDataReq, std::string("<,1,\x00\x07", 7)));
    EXPECT_NE(Record(51).find(",0,51,"), std::string::npos);  // handled after them
    const std::string out = tamsel.Stdout();
    EXPECT_EQ(iosvctest::FirstInvisibleByte(out), "");
    EXPECT_EQ(iosvctest::FirstInvisibleByte(tamsel.Stderr()), "");
    EXPECT_NE(out.find("<,2,\\x01\\xFF\\x1B[2J\\x00,>"), std::string::npos);
    EXPECT_NE(out.find("<,1,\\x00\\x07"), std::string::npos);
}

// Started without its generic file, or with the loop's pause missing from
// it, the service names the file (and the key) with where it looked, pauses
// its sampling loop at the floor, and neither spins nor floods its output.
TEST_F(TamselRig, MissingGenericFileOrLoopKeyIsNamedAndNeitherSpinsNorFloods) {
    // A converter that does not answer: every read fails at once, so only
    // the loop's pause keeps the pass from running again at once.
    ASSERT_EQ(unlink(root.Path(kDevice).c_str()), 0);
    int id = 700;
    // The loop still runs: a request is answered.
    iosvctest::ExpectMissingGenericFileOrLoopKeyHandled(
        root, "Tamsel", kGeneric, "IOReadProcessInterval", [&](Process& p) { Start(p); },
        [&] { EXPECT_NE(Record(++id), "<none>"); });
}

// A second instance ends at once with 0; SIGTERM ends the daemon with 0 and
// its log says why.
TEST_F(TamselRig, SecondInstanceAndSigterm) {
    Start(tamsel);
    Process second;
    ASSERT_TRUE(second.Start("Tamsel"));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_GE(second.CountOutput("Client able to connect to Daemon"), 1);
    EXPECT_TRUE(tamsel.Running());

    ASSERT_TRUE(tamsel.Signal(SIGTERM));
    const auto ended = tamsel.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    const std::string log = root.Read(kLog).value_or("");
    EXPECT_NE(log.find("TamselApp Started As Client"), std::string::npos) << log;
    EXPECT_NE(log.find("Tamsel: SIGTERM"), std::string::npos) << log;
}

}  // namespace
