// The request scheduler (Vendrik) against a real broker: the requests of the
// minute clock, the alarm requests of the collector's notifications, the
// RS485 switch, and the daemon's life.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/vendrik_rig.h"

using namespace std::chrono_literals;

namespace vendrik {
namespace {

using namespace gwtest;

std::string Describe(const std::vector<Seen>& seen) {
    std::string out;
    for (const Seen& s : seen) {
        out += s.topic + " " + s.payload + "\n";
    }
    return out;
}

// Started at 10:07:52 local time: the start-up sweep, the first pass of
// minute 7 (the start minute asks again), then minute 8 at its boundary,
// with TEMPERATURE (120 s) due only there; ids count per source from 1.
TEST_F(VendrikRig, RequestsOfTheStartUpAndTheMinuteClock) {
    Set(board::kDataSourcesCfg, "TEMPERATUREDataSourcePerPublishInterval", "120");
    const std::string tz = TzPlacing(10, 7, 52);
    Start(vendrik, tz);
    struct Expected {
        const char* topic;
        const char* payload;
    };
    const Expected expected[] = {
        // The start-up sweep.
        {kAppDataReq, "<,1,1,>"},
        {kAppDataReq, "<,2,1,>"},
        {kAppDataReq, "<,15,1,>"},
        {kRS232Req, "<,13,1,1,>"},
        {kRS485Req, "<,12,1,1,>"},
        {kSNMPReq, "<,14,1,1,1,>"},
        {kSNMPReq, "<,14,1,2,1,>"},
        // Minute 7, first pass.
        {kAppDataReq, "<,1,2,>"},
        {kAppDataReq, "<,2,2,>"},
        {kRS232Req, "<,13,2,1,>"},
        {kRS485Req, "<,12,2,1,>"},
        {kSNMPReq, "<,14,2,1,1,>"},
        {kSNMPReq, "<,14,2,2,1,>"},
        // Minute 8.
        {kAppDataReq, "<,1,3,>"},
        {kAppDataReq, "<,2,3,>"},
        {kAppDataReq, "<,15,2,>"},
        {kRS232Req, "<,13,3,1,>"},
        {kRS485Req, "<,12,3,1,>"},
        {kSNMPReq, "<,14,3,1,1,>"},
        {kSNMPReq, "<,14,3,2,1,>"},
    };
    const size_t count = sizeof expected / sizeof expected[0];
    const std::vector<Seen> seen = Requests(count);
    ASSERT_GE(seen.size(), count) << Describe(seen);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].topic, expected[i].topic);
        EXPECT_EQ(seen[i].payload, expected[i].payload);  // no NUL
        EXPECT_EQ(seen[i].qos, 2);
    }
    // Minute 8's requests come after its boundary, and only then.
    EXPECT_GE(LocalSecondOfDay(tz, seen[13].at), 10 * 3600 + 8 * 60) << Describe(seen);
    EXPECT_LT(LocalSecondOfDay(tz, seen[12].at), 10 * 3600 + 8 * 60) << Describe(seen);
    // Pauses: IntervalBetweenEachAppDataReq (300 ms) between the sweep's
    // requests, and after each of several sources due in one pass.
    for (size_t i : {1u, 2u, 14u, 15u}) {
        EXPECT_GE(seen[i].at - seen[i - 1].at, 250ms) << i;
    }
    // Nothing else until minute 9: the published flags hold for the minute.
    ASSERT_TRUE(cap.Sync());
    Poll();
    EXPECT_EQ(Requests(0).size(), count) << Describe(Requests(0));
}

// A digital event record on slot 3 and a temperature alarm on slot 16 give
// alarm requests numbered from 1001 per source; a received payload is one
// log line whatever it holds. A second instance ends at once; SIGTERM ends
// the daemon with 0.
TEST_F(VendrikRig, AlarmRequestsSecondInstanceAndSigterm) {
    Start(vendrik);
    ASSERT_TRUE(cap.Publish(kDIEventRecord, "first\nforged line", 1));
    ASSERT_TRUE(cap.Publish(kDIEventRecord, "", 1));
    ASSERT_TRUE(cap.Publish(kTemperatureAlarm, "t", 1));
    ASSERT_TRUE(cap.Publish(kSNMPAlarm, "s", 1));  // printed only
    ASSERT_TRUE(cap.Publish(kDIEventRecord, "third", 1));
    std::vector<std::string> alarms;
    ASSERT_TRUE(WaitUntil([&] { return cap.Count(kAlarmReq) >= 4; }));
    ASSERT_TRUE(cap.Sync());
    for (const MqttMessage& m : cap.Messages(kAlarmReq)) {
        alarms.push_back(m.payload);
    }
    EXPECT_EQ(alarms,
              (std::vector<std::string>{"<,2,1001,>", "<,2,1002,>", "<,15,1001,>", "<,2,1003,>"}));
    EXPECT_TRUE(vendrik.WaitForOutputLine(
        "Alarm Message received for SNMP device. Validating alarm condition"));
    const std::string log = root.Read(kLog).value_or("");
    EXPECT_NE(log.find("]:first\\x0Aforged line\n"), std::string::npos) << log;
    EXPECT_NE(
        log.find("mosquitto_client_publish msg : <,2,1001,> to topic " + std::string(kAlarmReq)),
        std::string::npos);
    EXPECT_NE(log.find("Corvane Started As Daemon"), std::string::npos);

    Process second;
    ASSERT_TRUE(second.Start("Vendrik"));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon"));

    ASSERT_TRUE(vendrik.Signal(SIGTERM));
    const auto ended = vendrik.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    EXPECT_TRUE(vendrik.WaitForOutputLine("Corvane SIGTERM"));
}

// Each alarm request follows its own source's enable flag: with one source
// disabled its alarms ask nothing, the other's still do. The enabled source's
// second request is the barrier: both messages of each pair came before it.
TEST_F(VendrikRig, AlarmRequestFollowsItsOwnSourceEnableFlag) {
    const std::optional<std::string> sources = root.Read(board::kDataSourcesCfg);
    ASSERT_TRUE(sources.has_value());
    const struct Case {
        const char* disabled;
        const char* disabled_topic;
        const char* enabled_topic;
        std::vector<std::string> requests;
    } cases[] = {
        {"TEMPERATUREDataSourceEnable",
         kTemperatureAlarm,
         kDIEventRecord,
         {"<,2,1001,>", "<,2,1002,>"}},
        {"DIODataSourceEnable", kDIEventRecord, kTemperatureAlarm, {"<,15,1001,>", "<,15,1002,>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disabled);
        ASSERT_TRUE(root.Write(board::kDataSourcesCfg, *sources));
        Set(board::kDataSourcesCfg, c.disabled, "0");
        cap.Clear();
        Process daemon;
        Start(daemon);
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(cap.Publish(c.disabled_topic, "off", 1));
            ASSERT_TRUE(cap.Publish(c.enabled_topic, "on", 1));
        }
        ASSERT_TRUE(WaitUntil([&] { return cap.Count(kAlarmReq) >= 2; }));
        ASSERT_TRUE(cap.Sync());
        std::vector<std::string> alarms;
        for (const MqttMessage& m : cap.Messages(kAlarmReq)) {
            alarms.push_back(m.payload);
        }
        EXPECT_EQ(alarms, c.requests);
        ASSERT_TRUE(daemon.Stop().has_value());
    }
}

// What the scheduler prints is text: the records it receives end in a NUL
// and may hold any byte; its output shows them in a visible form (\xNN).
TEST_F(VendrikRig, OutputIsTextWhateverThePayloads) {
    Start(vendrik);
    ASSERT_TRUE(cap.Publish(kDIEventRecord, std::string("\"<\",\x01\xFF\x1B[2J\x00", 11), 1));
    ASSERT_TRUE(cap.Publish(kSNMPAlarm, std::string("s\x00", 2), 1));
    ASSERT_TRUE(cap.Publish(kDIEventRecord, "barrier", 1));
    ASSERT_TRUE(WaitUntil([&] { return cap.Count(kAlarmReq) >= 2; }));
    const std::string out = vendrik.Stdout();
    EXPECT_EQ(iosvctest::FirstInvisibleByte(out), "");
    EXPECT_EQ(iosvctest::FirstInvisibleByte(vendrik.Stderr()), "");
    EXPECT_NE(out.find("messagereceived : \"<\",\\x01\\xFF\\x1B[2J\n"), std::string::npos);
    EXPECT_NE(out.find("payload = <\"<\",\\x01\\xFF\\x1B[2J>"), std::string::npos);
    EXPECT_NE(out.find("payload = <s>"), std::string::npos);
    // The NUL that ends a text is not part of what is shown.
    EXPECT_EQ(out.find("\\x00"), std::string::npos);
}

// Started without its sources file, without the collector's generic file or
// with the loop's pause missing from it, the scheduler names the file (and
// the key) with where it looked, pauses its minute loop at the floor, and
// neither spins nor floods its output ("Sleeping for 0 milliseconds").
TEST_F(VendrikRig, MissingFileOrLoopKeyIsNamedAndNeitherSpinsNorFloods) {
    const char* sources = board::kDataSourcesCfg;
    const char* generic = board::kCorvaneGenericCfg;
    const std::optional<std::string> sources_text = root.Read(sources);
    const std::optional<std::string> generic_text = root.Read(generic);
    ASSERT_TRUE(sources_text.has_value() && generic_text.has_value());
    struct Case {
        const char* what;
        const char* file;
        const char* key;  // nullptr: the whole file is missing
        bool requests;    // the start-up sweep still asks the sources
    };
    const Case cases[] = {
        {"without DataSourcesConfig.cfg", sources, nullptr, false},
        {"without CorvaneGeneric.cfg", generic, nullptr, true},
        {"without MainWhileLoopSleepInterval", generic, "MainWhileLoopSleepInterval", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(root.Write(sources, *sources_text));
        ASSERT_TRUE(root.Write(generic, *generic_text));
        if (c.key == nullptr) {
            ASSERT_EQ(unlink(root.Path(c.file).c_str()), 0);
        } else {
            ASSERT_TRUE(iosvctest::RemoveKey(root, c.file, c.key));
        }
        cap.Clear();
        Process daemon;
        ASSERT_TRUE(daemon.Start("Vendrik"));
        EXPECT_TRUE(daemon.WaitForOutputLine(
            c.key == nullptr ? iosvctest::CannotRead("Vendrik", root, c.file)
                             : iosvctest::HasNo("Vendrik", root, c.file, c.key)));
        EXPECT_TRUE(daemon.WaitForOutputLine(
            iosvctest::FloorWarning("Vendrik", "MainWhileLoopSleepInterval") + root.Path(generic)));
        if (c.requests) {
            EXPECT_TRUE(cap.WaitFor(kAppDataReq).has_value());
        }
        iosvctest::ExpectNeitherSpinsNorFloods(daemon);
        EXPECT_EQ(daemon.CountOutput("Sleeping for 0 milliseconds"), 0);
        ASSERT_TRUE(daemon.Stop().has_value());
    }
}

// DisableVendrik 1 in the system copy of the fixed-packet file: no RS485
// request in the sweep or the passes; the other sources go on.
TEST_F(VendrikRig, DisableVendrikLeavesRS485Out) {
    ASSERT_EQ(root.SetConfigValue(kVelmFixedPacket, "DisableVendrik", "1"), 1);
    Start(vendrik, TzPlacing(10, 30, 5));
    // The sweep's and the first pass's last requests: RS485 would come before them.
    const std::vector<Seen> seen = Requests(12);
    ASSERT_GE(seen.size(), 12u) << Describe(seen);
    EXPECT_EQ(seen[11].payload, "<,14,2,2,1,>") << Describe(seen);
    for (const Seen& s : seen) {
        EXPECT_NE(s.topic, kRS485Req) << Describe(seen);
    }
}

}  // namespace
}  // namespace vendrik
