// The digital I/O service (Kestwin) against a real broker, with its GPIO
// lines as plain files of a temporary root tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/integration/kestwin_rig.h"

using namespace gwtest;
using namespace kestwin;
using namespace std::chrono_literals;

namespace {

// Matches `payload` against `pattern` with the read time(s) written as T.
bool Matches(const std::string& payload, const std::string& pattern) {
    std::string re;
    for (char c : pattern) {
        if (c == 'T') {
            re += kStampPattern;
        } else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            re += std::string("\\") + c;
        } else {
            re += c;
        }
    }
    return std::regex_match(payload, std::regex(re));
}

std::string WithNul(const std::string& text) {
    return text + std::string(1, '\0');
}

std::string Clock(int seconds_of_day) {
    seconds_of_day = ((seconds_of_day % 86400) + 86400) % 86400;
    char text[16];
    snprintf(text, sizeof(text), "\"%d:%d:%d\"", seconds_of_day / 3600, seconds_of_day / 60 % 60,
             seconds_of_day % 60);
    return text;
}

// An input change gives the exact event, event record and status file; a
// data request the digital record; a request of another application none; a
// per-input request its reply on the reply topic.
TEST_F(KestwinRig, InputChangeGivesEventRecordsAndReplies) {
    Start(kestwin);
    ASSERT_TRUE(SetInput(3, '0'));  // input 3 goes to its alarm level
    const std::string event = Next(kDIOEvent);
    EXPECT_TRUE(Matches(event, WithNul("\"<\",\"GW0001\",\"DI\",\"DI3\",1,T,\">\""))) << event;
    const std::string record = Next(kEventRecord);
    EXPECT_TRUE(Matches(record, WithNul("\"<\",\"GW0001\",2,1000,\"99\",\"0-0-1-0\",T,0,"
                                        "\"00/00/00 00:00:00\",\">\"")))
        << record;
    EXPECT_EQ(root.Read(kStatus).value_or("<missing>"), "1,1,0,1");

    ASSERT_TRUE(Publish(kAppDataReq, "<,1,18,>"));  // not the digital inputs' id
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,19,>"));
    const std::string data = Next(kDIOData);
    EXPECT_TRUE(Matches(data, WithNul("\"<\",\"GW0001\",0,19,\"99\",\"0-0-1-0\",T,0,"
                                      "\"00/00/00 00:00:00\",\">\"")))
        << data;
    EXPECT_EQ(cap.Count(kDIOData), 1u);

    ASSERT_TRUE(Publish(kEreqRequest, "<,0,3,17,>"));
    const std::string reply = Next(kEreqReply);
    EXPECT_TRUE(Matches(reply, "\"<\",\"GW0001\",\"REQ17\",\"DI3\",\"49\",T,\">\"")) << reply;
    ASSERT_TRUE(Publish(kIreqRequest, "<,1,9,5,>"));
    const std::string out_of_range = Next(kIreqReply);
    EXPECT_TRUE(Matches(out_of_range, "\"<\",\"GW0001\",\"REQ5\",\"DI9\",\"8\",T,\">\""))
        << out_of_range;

    // Back to rest: the close is an event too, with the next id.
    ASSERT_TRUE(SetInput(3, '1'));
    EXPECT_TRUE(Matches(Next(kDIOEvent), WithNul("\"<\",\"GW0001\",\"DI\",\"DI3\",0,T,\">\"")));
    EXPECT_TRUE(Matches(Next(kEventRecord), WithNul("\"<\",\"GW0001\",2,1001,\"99\",\"0-0-0-0\",T,"
                                                    "0,\"00/00/00 00:00:00\",\">\"")));
}

// An input not in use carries '8'; latch mode answers a per-input request with
// the state held at the input's last alarm.
TEST_F(KestwinRig, UnusedInputAndLatchMode) {
    Set(kInputs, "DInput4Enable", "0");
    Set(kGeneric, "HoldPrevState", "1");
    Start(kestwin);
    ASSERT_TRUE(Publish(kEreqRequest, "<,0,2,1,>"));
    EXPECT_TRUE(Matches(Next(kEreqReply), "\"<\",\"GW0001\",\"REQ1\",\"DI2\",\"0\",T,\">\""));
    ASSERT_TRUE(SetInput(2, '0'));
    EXPECT_TRUE(Matches(Next(kEventRecord), WithNul("\"<\",\"GW0001\",2,1000,\"99\",\"0-1-0-8\",T,"
                                                    "0,\"00/00/00 00:00:00\",\">\"")));
    ASSERT_TRUE(SetInput(2, '1'));
    EXPECT_TRUE(Matches(Next(kEventRecord), WithNul("\"<\",\"GW0001\",2,1001,\"99\",\"0-0-0-8\",T,"
                                                    "0,\"00/00/00 00:00:00\",\">\"")));
    ASSERT_TRUE(Publish(kEreqRequest, "<,0,2,2,>"));
    EXPECT_TRUE(Matches(Next(kEreqReply), "\"<\",\"GW0001\",\"REQ2\",\"DI2\",\"49\",T,\">\""));
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,7,>"));
    EXPECT_TRUE(Matches(Next(kDIOData), WithNul("\"<\",\"GW0001\",0,7,\"99\",\"0-0-0-8\",T,0,"
                                                "\"00/00/00 00:00:00\",\">\"")));
}

// Only HoldPrevState 1 is latch mode; any other value is plain mode, said at
// start: after an alarm and its return, a per-input request is answered with
// the state held at the alarm (latch) or the state now (plain).
TEST_F(KestwinRig, HoldPrevStateOtherThanZeroOrOneIsPlainMode) {
    const struct {
        const char* hold;
        const char* status;
    } cases[] = {{"1", "49"}, {"0", "48"}, {"2", "48"}, {"-1", "48"}};
    int id = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("HoldPrevState ") + c.hold);
        Set(kGeneric, "HoldPrevState", c.hold);
        cap.Clear();
        Process daemon;
        Start(daemon);
        const bool other = std::string(c.hold) != "0" && std::string(c.hold) != "1";
        EXPECT_EQ(daemon.CountOutput(std::string("Kestwin: HoldPrevState = ") + c.hold + " in " +
                                     root.Path(kGeneric) + " is neither 0 nor 1; taken as 0"),
                  other ? 1 : 0);
        ASSERT_TRUE(SetInput(2, '0'));
        ASSERT_TRUE(cap.WaitFor(kDIOEvent).has_value());
        ASSERT_TRUE(SetInput(2, '1'));
        ASSERT_TRUE(cap.WaitFor(kDIOEvent).has_value());
        // A plain reply gives the state of the last pass in which the input
        // did not change: a request that reaches the pass publishing the
        // event is still answered with the state before it.
        ASSERT_TRUE(WholePassAfterNow());
        const std::string req = std::to_string(++id);
        ASSERT_TRUE(Publish(kEreqRequest, "<,0,2," + req + ",>"));
        const std::string reply = Next(kEreqReply);
        EXPECT_TRUE(Matches(
            reply, "\"<\",\"GW0001\",\"REQ" + req + "\",\"DI2\",\"" + c.status + "\",T,\">\""))
            << reply;
        ASSERT_TRUE(daemon.Stop().has_value());
    }
}

// A pulse shorter than the filter time gives nothing; a level that lasts gives
// one event, not before the filter time.
TEST_F(KestwinRig, DebounceFilter) {
    Set(kInputs, "DInput1AlarmActiveFilterTimeInMilliSeconds", "1500");
    Start(kestwin);
    // A pulse the loop sees at both its levels, far shorter than the filter time.
    ASSERT_TRUE(SetInput(1, '0'));
    ASSERT_TRUE(WholePassAfterNow());
    ASSERT_TRUE(SetInput(1, '1'));
    ASSERT_TRUE(WholePassAfterNow());

    const auto held = std::chrono::steady_clock::now();
    ASSERT_TRUE(SetInput(1, '0'));
    EXPECT_TRUE(Matches(Next(kDIOEvent), WithNul("\"<\",\"GW0001\",\"DI\",\"DI1\",1,T,\">\"")));
    EXPECT_GE(std::chrono::steady_clock::now() - held, 1400ms);
    // An event of the pulse would have come before the held level's (its
    // filter time ended first): the held level's is the only one.
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kDIOEvent), 1u);
}

// Day and time rules, from today's date and the time of day in the daemon's
// TZ: outside its window a masked input is ignored; inside, or on a holiday,
// inputs report.
TEST_F(KestwinRig, TimeWindowAndHoliday) {
    ASSERT_EQ(setenv("TZ", "UTC", 1), 0);
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    const int second = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
    char today[32];
    snprintf(today, sizeof(today), "\"%d-%d-%d\"", utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
    Set(kParameters, "NoOfHolidays", "1");
    Set(kParameters, "DInput1AlarmIgnoreDay", today);  // holiday 1: today
    // Input 1: time rule, window later today, masked: ignored now.
    Set(kInputs, "DInput1TimeDependency", "1");
    Set(kInputs, "DInput1AlarmStartTime", Clock(second + 3600));
    Set(kInputs, "DInput1AlarmStopTime", Clock(second + 7200));
    Set(kParameters, "DInput1MaskValue", "1");
    // Input 2: time rule, window around now: reports.
    Set(kInputs, "DInput2TimeDependency", "1");
    Set(kInputs, "DInput2AlarmStartTime", Clock(second - 3600));
    Set(kInputs, "DInput2AlarmStopTime", Clock(second + 3600));
    // Input 3: day rule, today a holiday: reports.
    Set(kParameters, "DInput3DayDependency", "1");
    // Input 4: both rules, outside its window but on a holiday: reports.
    Set(kParameters, "DInput4DayDependency", "1");
    Set(kInputs, "DInput4TimeDependency", "1");
    Set(kInputs, "DInput4AlarmStartTime", Clock(second + 3600));
    Set(kInputs, "DInput4AlarmStopTime", Clock(second + 7200));
    Start(kestwin);

    ASSERT_TRUE(SetInput(1, '0'));
    ASSERT_TRUE(SetInput(2, '0'));
    ASSERT_TRUE(SetInput(3, '0'));
    ASSERT_TRUE(SetInput(4, '0'));
    ASSERT_TRUE(cap.WaitForCount(kDIOEvent, 3));
    ASSERT_TRUE(cap.Sync());
    std::string names;
    for (const MqttMessage& m : cap.Messages(kDIOEvent)) {
        names += m.payload.substr(m.payload.find("\"DI\",") + 5, 5);
    }
    EXPECT_EQ(names, "\"DI2\"\"DI3\"\"DI4\"");
}

// Control messages drive a relay's value file; refused forms change nothing.
TEST_F(KestwinRig, ControlDataSwitchesRelays) {
    Set(kInputs, "DIOMode2", "0");
    ASSERT_EQ(root.SetConfigValue(kOutputs, "DOutput4PinNo", "0"), 1);
    Start(kestwin);
    int handled = 0;
    auto send = [&](const std::string& topic, const std::string& payload) {
        ASSERT_TRUE(Publish(topic, payload));
        ++handled;
        ASSERT_TRUE(kestwin.WaitForOutputLine("i8_DIStatusValues after change", kMustCome, handled))
            << payload;
    };
    send(kEreqControl, WithNul("<,2,3,1,5,>"));
    EXPECT_EQ(Relay(3), "1\n");
    for (const char* refused : {"<,2,0,1,5,>", "<,2,9,1,5,>", "<,2,257,1,5,>", "<,2,3,2,5,>",
                                "<,2,2,1,5,>", "<,2,4,1,5,>", "<,2,1,1x,5,>", "<,2,1,1,>"}) {
        send(kEreqControl, refused);
    }
    EXPECT_EQ(Relay(1), "0\n");
    EXPECT_EQ(Relay(2), "0\n");
    EXPECT_EQ(Relay(3), "1\n");
    EXPECT_EQ(Relay(4), "0\n");
    EXPECT_EQ(root.Read(ValuePath(0)), std::nullopt);
    // The command processor's DO command arrives on the request topic.
    send(kEreqRequest, WithNul("<,2,1,1,0,>"));
    EXPECT_EQ(Relay(1), "1\n");
    send(kEreqControl, WithNul("<,2,3,0,5,>"));
    EXPECT_EQ(Relay(3), "0\n");
}

// Only a control message of the digital-output type (2) switches a relay:
// every other io type on the control topic leaves relay 3 alone. A type-2
// message sent after them is the next switching there is.
TEST_F(KestwinRig, ControlDataOfAnotherTypeSwitchesNothing) {
    Start(kestwin);
    int handled = 0;
    for (const char* type : {"0", "1", "3", "4", "99", "-7", "258"}) {
        ASSERT_TRUE(Publish(kEreqControl, WithNul(std::string("<,") + type + ",3,1,5,>")));
        ++handled;
    }
    // The barrier: handled in order after the others on the same topic.
    ASSERT_TRUE(Publish(kEreqControl, WithNul("<,2,1,1,6,>")));
    ++handled;
    ASSERT_TRUE(kestwin.WaitForOutputLine("i8_DIStatusValues after change", kMustCome, handled));
    EXPECT_EQ(Relay(1), "1\n");
    EXPECT_EQ(Relay(3), "0\n");
    EXPECT_EQ(kestwin.CountOutput("Success: Turned ON/OFF  DO"), 1);
    EXPECT_EQ(kestwin.CountOutput("is not the digital output type 2: no relay switched"), 7);
}

// A relay switching that waits for its GPIO line (relay 1's direction is a
// FIFO, so reading it waits until the test writes it) holds no other
// message: requests are still taken and answered meanwhile, and the
// switchings take effect in the order they came, relay 2 after relay 1.
TEST_F(KestwinRig, ARelayWaitingForItsLineHoldsNoOtherMessage) {
    const std::string direction = root.Path(gwtest::board::GpioDir(RelayPin(1)) + "direction");
    ASSERT_EQ(unlink(direction.c_str()), 0);
    ASSERT_EQ(mkfifo(direction.c_str(), 0600), 0);
    Start(kestwin);
    ASSERT_TRUE(Publish(kEreqControl, WithNul("<,2,1,1,5,>")));
    ASSERT_TRUE(Publish(kEreqControl, WithNul("<,2,2,1,6,>")));
    ASSERT_TRUE(kestwin.WaitForOutputLine("Entering  GPIO_WRITE"));
    EXPECT_TRUE(WholePassAfterNow());
    EXPECT_EQ(Relay(2), "0\n");

    // Lets the switching of relay 1 read its direction ("out").
    const auto deadline = std::chrono::steady_clock::now() + kMustCome;
    int fd = -1;
    while ((fd = open(direction.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(fd, 0) << "nothing reads relay 1's direction";
    EXPECT_EQ(write(fd, "out", 3), 3);
    close(fd);
    ASSERT_TRUE(kestwin.WaitForOutputLine("i8_DIStatusValues after change", kMustCome, 2));
    EXPECT_EQ(Relay(1), "1\n");
    EXPECT_EQ(Relay(2), "1\n");
}

// Started without its generic file, or with the loop's pause missing from
// it, the service names the file (and the key) with where it looked, pauses
// its input loop at the floor, and neither spins nor floods its output.
TEST_F(KestwinRig, MissingGenericFileOrLoopKeyIsNamedAndNeitherSpinsNorFloods) {
    // The loop still runs: a request is answered.
    iosvctest::ExpectMissingGenericFileOrLoopKeyHandled(
        root, "Kestwin", kGeneric, "InputReadProcessInterval", [&](Process& p) { Start(p); },
        [&] { EXPECT_TRUE(WholePassAfterNow()); });
}

// What the service prints is text: the records it receives and sends carry
// a closing NUL and a payload may hold any byte, but its output shows them in
// a visible form (\xNN) and holds no NUL or other control byte.
TEST_F(KestwinRig, OutputIsTextWhateverThePayloads) {
    Set(kInputs, "DInput4Enable", "0");  // an input not in use (state byte 8)
    Start(kestwin);
    ASSERT_TRUE(SetInput(2, '0'));
    EXPECT_NE(Next(kDIOEvent), "<none>");
    ASSERT_TRUE(Publish(kAppDataReq, "<,2,31,>"));
    EXPECT_NE(Next(kDIOData), "<none>");
    ASSERT_TRUE(Publish(kEreqControl, WithNul("<,2,3,1,5,>")));
    ASSERT_TRUE(Publish(kEreqControl, std::string("<,2,\x01\xFF\x1B[2J,>", 13)));
    ASSERT_TRUE(Publish(kEreqRequest, std::string("<,1,2,\x00\x07,>", 10)));
    ASSERT_TRUE(WholePassAfterNow());
    // An input that cannot be read: the failure line shows no stale byte.
    ASSERT_EQ(unlink(root.Path(ValuePath(InputPin(1))).c_str()), 0);
    ASSERT_TRUE(WholePassAfterNow());
    const std::string out = kestwin.Stdout();
    EXPECT_NE(out.find("Error in reading GPIO[100]: Returning FAILURE"), std::string::npos);
    EXPECT_EQ(iosvctest::FirstInvisibleByte(out), "");
    EXPECT_EQ(iosvctest::FirstInvisibleByte(kestwin.Stderr()), "");
    // A text's terminating NUL is not part of what is shown.
    EXPECT_NE(out.find("<<,2,3,1,5,>>"), std::string::npos);
    EXPECT_EQ(out.find("<,2,3,1,5,>\\x00"), std::string::npos);
    EXPECT_NE(out.find("<,2,\\x01\\xFF\\x1B[2J,>"), std::string::npos);
}

// A restart with a status file shows no change for inputs that kept their
// level, active high or low; a second instance ends at once; SIGTERM ends
// the daemon with 0.
TEST_F(KestwinRig, RestartSecondInstanceAndSigterm) {
    Set(kInputs, "DInput3AlarmActiveState", "0");
    Set(kInputs, "DInput4AlarmActiveState", "0");
    ASSERT_TRUE(SetInput(1, '0'));  // active high at its alarm level
    ASSERT_TRUE(SetInput(3, '0'));  // active low at its alarm level
    Start(kestwin);
    // A first start without a status file reports the active-high alarm.
    EXPECT_TRUE(Matches(Next(kDIOEvent), WithNul("\"<\",\"GW0001\",\"DI\",\"DI1\",1,T,\">\"")));
    EXPECT_EQ(root.Read(kStatus).value_or("<missing>"), "0,1,0,1");

    Process second;
    ASSERT_TRUE(second.Start("Kestwin", {"second"}));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon <second>"));

    ASSERT_TRUE(kestwin.Signal(SIGTERM));
    const auto ended = kestwin.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");

    cap.Clear();
    Process again;
    Start(again);
    ASSERT_TRUE(SetInput(4, '0'));  // a real change, as the barrier
    EXPECT_TRUE(Matches(Next(kDIOEvent), WithNul("\"<\",\"GW0001\",\"DI\",\"DI4\",0,T,\">\"")));
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kDIOEvent), 1u);
}

}  // namespace
