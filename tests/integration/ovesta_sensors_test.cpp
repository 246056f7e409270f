// The temperature service (Ovesta) against a real broker, with its 1-wire
// sensors as plain files of a temporary root tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include "tests/integration/ovesta_rig.h"

using namespace std::chrono_literals;

namespace ovesta {
namespace {

using namespace gwtest;

// The record for `request_id` with `values`, the read time any day-first stamp.
bool IsRecord(const std::string& payload, int request_id, const std::string& values) {
    const std::string head =
        "\"<\",\"GW0001\",0," + std::to_string(request_id) + ",\"99\",\"" + values + "\",\"";
    const std::string tail = "\",0,\"00/00/00 00:00:00\",\">\"" + std::string(1, '\0');
    static const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    return payload.size() == head.size() + 19 + tail.size() && payload.rfind(head, 0) == 0 &&
           payload.compare(payload.size() - tail.size(), tail.size(), tail) == 0 &&
           std::regex_match(payload.substr(head.size(), 19), stamp);
}

// Every kind of sensor in one record: readable (leading spaces kept), missing,
// empty (no number: the failure value), hung (given up after a bounded wait), refused id, a reading
// that would break the record. GPIO 40 is driven low as an output first.
TEST_F(OvestaRig, SensorsGiveTheExactRecordAndTheirMarks) {
    Set(kParameters, "NoOfTemperatureSensors", "7");
    Set(kParameters, "TemperatureSensorAddress_3", "\"28.000000000003\"");  // no directory
    Set(kParameters, "TemperatureSensorAddress_4", "\"28.000000000004\"");  // empty file
    Set(kParameters, "TemperatureSensorAddress_5", "\"28.000000000005\"");  // hung
    Set(kParameters, "TemperatureSensorAddress_6", "\"../../root\"");
    Set(kParameters, "TemperatureSensorAddress_7", "\"28.000000000007\"");
    ASSERT_TRUE(root.Write(SensorFile("28.000000000004"), ""));
    ASSERT_TRUE(HungSensor("28.000000000005"));
    ASSERT_TRUE(root.Write(SensorFile("28.000000000007"), "21,5\n"));
    Start(ovesta);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,5,>", 1));
    const std::string record = Next(kTemperatureData);
    EXPECT_TRUE(IsRecord(record, 5, "21.5-  22.06-99.99-99.99-99.99-99.99-99.99")) << record;
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 2500ms);  // the hung sensor's bound
    EXPECT_EQ(root.Read(PowerGpio("direction")).value_or(""), "out");
    EXPECT_EQ(root.Read(PowerGpio("value")).value_or(""), "0");
}

// What the sensors' files say goes into the record only when it is wholly a
// finite number; every other text is the failure value, never a string the
// server would take in place of a temperature.
TEST_F(OvestaRig, ReadingsThatAreNotNumbersAreTheFailureValue) {
    struct Case {
        const char* file;
        const char* value;
    };
    const Case cases[] = {{"abc\n", "99.99"},  {"\n", "99.99"},      {"nan\n", "99.99"},
                          {"inf\n", "99.99"},  {"12.5abc", "99.99"}, {"1e999\n", "99.99"},
                          {"0x10\n", "99.99"}, {"-5.25\n", "-5.25"}};
    Set(kParameters, "NoOfTemperatureSensors", std::to_string(2 + std::size(cases)));
    std::string expected = "21.5-  22.06";
    int n = 3;
    for (const Case& c : cases) {
        const std::string id = "28.00000000000" + std::to_string(n);
        Set(kParameters, "TemperatureSensorAddress_" + std::to_string(n), "\"" + id + "\"");
        ASSERT_TRUE(root.Write(SensorFile(id), c.file));
        expected += std::string("-") + c.value;
        ++n;
    }
    Start(ovesta);
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,6,>", 1));
    const std::string record = Next(kTemperatureData);
    EXPECT_TRUE(IsRecord(record, 6, expected)) << record;
}

// Ids of every class are answered (2500 too); another application's
// request reads nothing; a temperature request is answered after the next
// record, once.
TEST_F(OvestaRig, RequestIdsAndTemperatureRequests) {
    Start(ovesta);
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,1,7,>", 1));
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,2500,>", 1));
    EXPECT_TRUE(IsRecord(Next(kTemperatureData), 2500, "21.5-  22.06"));
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kTemperatureData), 1u);
    EXPECT_EQ(ovesta.CountOutput("Invalid Application ID"), 1);

    ASSERT_TRUE(cap.Publish(kEreqRequest, "<,2,44,>", 1));
    ASSERT_TRUE(cap.Publish(kAlarmReq, "<,15,1001,>", 1));
    EXPECT_TRUE(IsRecord(Next(kTemperatureData), 1001, "21.5-  22.06"));
    const std::string reply = Next(kEreqReply);
    EXPECT_TRUE(std::regex_match(
        reply,
        std::regex(R"("<","GW0001","REQ44","DI2","0","\d\d/\d\d/\d{4} \d\d:\d\d:\d\d",">")")))
        << reply;
    ASSERT_TRUE(cap.Publish(kEreqRequest, "<,9,45,>", 1));  // no sensor 9: status 8
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,0,>", 1));
    EXPECT_TRUE(IsRecord(Next(kTemperatureData), 0, "21.5-  22.06"));
    EXPECT_NE(Next(kEreqReply).find("\"REQ45\",\"DI9\",\"8\""), std::string::npos);
    ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15,8,>", 1));
    EXPECT_TRUE(IsRecord(Next(kTemperatureData), 8, "21.5-  22.06"));
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kEreqReply), 2u);
}

// HoldPrevState 0 packs the four positions, 1 the configured sensors, both
// between double quotes; any other value is taken as 1, said at start.
TEST_F(OvestaRig, HoldPrevStateOtherThanZeroOrOneIsTakenAsOne) {
    const struct {
        const char* hold;
        const char* values;  // fields 5 and 6 as the record carries them
    } cases[] = {{"1", "\"99\",\"21.5-  22.06\",\""},
                 {"0", "\"99\",\"21.5-  22.06--\",\""},
                 {"2", "\"99\",\"21.5-  22.06\",\""},
                 {"-1", "\"99\",\"21.5-  22.06\",\""}};
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("HoldPrevState ") + c.hold);
        Set(kGeneric, "HoldPrevState", c.hold);
        cap.Clear();
        Process daemon;
        Start(daemon);
        const bool other = std::string(c.hold) != "0" && std::string(c.hold) != "1";
        EXPECT_EQ(daemon.CountOutput(std::string("Ovesta: HoldPrevState = ") + c.hold + " in " +
                                     root.Path(kGeneric) + " is neither 0 nor 1; taken as 1"),
                  other ? 1 : 0);
        ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15," + std::to_string(++id) + ",>", 1));
        const std::string record = Next(kTemperatureData);
        EXPECT_NE(record.find(",0," + std::to_string(id) + "," + c.values), std::string::npos)
            << record;
        ASSERT_TRUE(daemon.Stop().has_value());
    }
}

// What the service prints is text: a binary payload is shown in a visible
// form (\xNN), never byte for byte, and its records' closing NUL never
// reaches its output.
TEST_F(OvestaRig, OutputIsTextWhateverThePayloads) {
    Start(ovesta);
    ASSERT_TRUE(cap.Publish(kEreqRequest, std::string("<,2,\x01\xFF\x1B[2J\x00,>", 14), 1));
    ASSERT_TRUE(cap.Publish(kAppDataReq, std::string("<,15,9,>\x00", 9), 1));
    EXPECT_TRUE(IsRecord(Next(kTemperatureData), 9, "21.5-  22.06"));
    const std::string out = ovesta.Stdout();
    EXPECT_EQ(iosvctest::FirstInvisibleByte(out), "");
    EXPECT_EQ(iosvctest::FirstInvisibleByte(ovesta.Stderr()), "");
    EXPECT_NE(out.find("<,2,\\x01\\xFF\\x1B[2J\\x00,>"), std::string::npos);
}

// Started without its generic file, or with the idle loop's pause missing
// from it, the service names the file (and the key) with where it looked,
// pauses at the floor, and neither spins nor floods its output.
TEST_F(OvestaRig, MissingGenericFileOrLoopKeyIsNamedAndNeitherSpinsNorFloods) {
    int id = 700;
    // The service still answers. (Without the file HoldPrevState is 0: the
    // values are packed otherwise.)
    iosvctest::ExpectMissingGenericFileOrLoopKeyHandled(
        root, "Ovesta", kGeneric, "InputReadProcessInterval", [&](Process& p) { Start(p); },
        [&] {
            cap.Clear();
            ASSERT_TRUE(cap.Publish(kAppDataReq, "<,15," + std::to_string(++id) + ",>", 1));
            const std::string record = Next(kTemperatureData);
            EXPECT_NE(record.find(",0," + std::to_string(id) + ",\"99\","), std::string::npos)
                << record;
        });
}

TEST_F(OvestaRig, SecondInstanceAndSigterm) {
    Start(ovesta);
    Process second;
    ASSERT_TRUE(second.Start("Ovesta", {"second"}));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon <second>"));
    ASSERT_TRUE(ovesta.Signal(SIGTERM));
    const auto ended = ovesta.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    EXPECT_NE(root.Read(kLog).value_or("").find("OvestaApp: Received SIGTERM"), std::string::npos);
}

// The 1-wire tools against the same tree.
TEST_F(OvestaRig, PirrowListsAndTalletReadsSensors) {
    ASSERT_TRUE(root.MakeDirs(SensorDir("bus.0")));  // not a sensor: skipped
    ASSERT_TRUE(RequireProgram("Pirrow"));
    ASSERT_TRUE(RequireProgram("Tallet"));
    Process pirrow;
    ASSERT_TRUE(pirrow.Start("Pirrow"));
    auto ended = pirrow.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    const std::string out = pirrow.Stdout();
    for (const char* id : {kSensor1, kSensor2}) {
        const std::string lines = std::string(id) + "\n" + SensorFile(id) + "\n";
        EXPECT_NE(out.find(lines), std::string::npos) << out;
    }
    EXPECT_NE(out.find("Temperature of 28.0000056A1B2C = 21.5 Degree Celsius \n"),
              std::string::npos);
    EXPECT_NE(out.find("Temperature of 28.0000056A1B2D =   22.06 Degree Celsius \n"),
              std::string::npos);
    EXPECT_EQ(out.find("bus.0"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* exit;
        const char* out;
        const char* err;
    } cases[] = {
        {{kSensor1}, "exit 0", "Temperature of 28.0000056A1B2C = 21.5 Degree Celsius", ""},
        // No sensor named: the refusal and the usage on standard error, a failure.
        {{}, "exit 1", "", "Please enter temperature sensor address to be read"},
        {{"28.000000000009"}, "exit 255", "/velm/1wire/28.000000000009/temperature\n", "fopen(): "},
        {{"../28.0000056A1B2C"}, "exit 255", "", "refused"},
        {{std::string(100, '2')}, "exit 255", "", "fopen(): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        Process tallet;
        ASSERT_TRUE(tallet.Start("Tallet", c.args));
        ended = tallet.WaitForExit();
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->Describe(), c.exit);
        EXPECT_NE(tallet.Stdout().find(c.out), std::string::npos) << tallet.Stdout();
        EXPECT_NE(tallet.Stderr().find(c.err), std::string::npos) << tallet.Stderr();
        if (c.args.size() == 1 && c.args[0].size() == 100) {
            EXPECT_EQ(tallet.Stdout().find(board::kOneWireDir), std::string::npos);
        }
    }

    // A sensor file that cannot be opened ends the listing with 255.
    ASSERT_TRUE(root.MakeDirs(SensorDir("28.000000000000")));
    Process failing;
    ASSERT_TRUE(failing.Start("Pirrow"));
    ended = failing.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 255");
    EXPECT_NE(failing.Stderr().find("fopen(): No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace ovesta
