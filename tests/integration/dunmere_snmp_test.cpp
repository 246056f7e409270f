// Dunmere against a real snmpd: the exact SNMP record of every value type it
// takes, the failure record of an agent that does not answer, requests that
// name nothing configured, the community kept out of every output, and the
// process rules.
#include "tests/integration/dunmere_rig.h"
#include "tests/integration/io_service_rig.h"

namespace dunmere {
namespace {

using namespace gwtest;

constexpr const char* kValues =
    "\".1.3.6.1.4.1.99999.1:42-.1.3.6.1.4.1.99999.2:230-.1.3.6.1.4.1.99999.3:'hello  world'-"
    ".1.3.6.1.4.1.99999.4:-5\"";

TEST_F(DunmereRig, RequestGivesTheExactRecordAndTheCommunityStaysHidden) {
    Start(dunmere);
    ASSERT_TRUE(cap.Publish(kRequest, "<,14,5,1,1,>", 1));
    EXPECT_EQ(MaskTime(Next(kRecords)),
              std::string("1,\"GW0001\",0,5,1,1,\"UPS-1\",\"UPS\",\"127.0.0.1:16161\",16161,"
                          "\"255\",\"<\",") +
                  kValues + ",\">\",\"<time>\",\"00\",\"00:00:00\"");
    ASSERT_TRUE(cap.Publish(kAlarmRequest, "<,14,1001,1,1,>", 1));
    EXPECT_EQ(MaskTime(Next(kAlarmRecords)),
              std::string("1,\"GW0001\",2,1001,1,1,\"UPS-1\",\"UPS\",\"127.0.0.1:16161\",16161,"
                          "\"255\",\"<\",") +
                  kValues + ",\">\",\"<time>\",\"00\",\"00:00:00\"");
    const auto log = root.Read(kLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("',' replaced by ' '"), std::string::npos) << *log;
    for (const std::string& text : {dunmere.Stdout(), dunmere.Stderr(), *log}) {
        EXPECT_EQ(text.find(kCommunity), std::string::npos);
    }
    // The printed command is snmpget's own, which carries no community.
    EXPECT_NE(dunmere.Stdout().find("-v2c 127.0.0.1:16161 .1.3.6.1.4.1.99999.1.0"),
              std::string::npos);
}

TEST_F(DunmereRig, UnansweredOrUnusableObjectsGiveTheFailureRecordAfterTheRetries) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        int snmpget_runs;  // over both attempts; a refused device is never polled
    };
    // Each case leaves device 1 unusable in its own way. An attempt stops at
    // its first failed object and the next one starts again at object 1.
    const Case cases[] = {
        {"agent silent", "SNMP1IPAddress", "\"127.0.0.1:16199\"", 2},
        {"other type", "SNMP1Parameter_2", "\".1.3.6.1.4.1.99999.5\"", 4},
        {"name a shell would run", "SNMP1Parameter_2", "\"x;touch /tmp/gwsnmp-owned\"", 0},
        {"option-like address", "SNMP1IPAddress", "\"-Ox\"", 0},
    };
    int req = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(kParameters, c.key, c.value);
        Process p;
        Start(p, /*record_snmpget=*/true);
        ASSERT_TRUE(cap.Publish(kRequest, "<,14," + std::to_string(++req) + ",1,1,>", 1));
        const std::string record = MaskTime(Next(kRecords));
        EXPECT_NE(record.find(",\"0\",\"<\",\"ERR-ERR-ERR-ERR\",\">\",\"<time>\""),
                  std::string::npos)
            << record;
        EXPECT_EQ(p.CountOutput("++++++++++++++Retry : "), 2);
        EXPECT_EQ(SnmpgetRuns(), c.snmpget_runs);
        p.Stop();
        root.SetConfigValue(kParameters, "SNMP1IPAddress", "\"127.0.0.1:16161\"");
        root.SetConfigValue(kParameters, "SNMP1Parameter_2", "\".1.3.6.1.4.1.99999.2\"");
    }
    EXPECT_FALSE(root.Exists("/tmp/gwsnmp-owned"));
    EXPECT_NE(access("/tmp/gwsnmp-owned", F_OK), 0);
}

TEST_F(DunmereRig, RequestsNamingNothingConfiguredAreIgnoredWithALogLine) {
    Start(dunmere);
    for (const char* payload :
         {"<,14,20,2,1,>", "<,14,21,0,1,>", "<,14,22,1,3,>", "<,14,23,>", "<,14,24,1x,1,>"}) {
        ASSERT_TRUE(cap.Publish(kRequest, payload, 1));
    }
    ASSERT_TRUE(cap.Publish(kDataRequest, "<,14,25,1,1,>", 1));
    ASSERT_TRUE(cap.Publish(kRequest, "<,12,26,1,1,>", 1));
    // Barrier: requests are served in order.
    ASSERT_TRUE(cap.Publish(kRequest, "<,14,27,1,1,>", 1));
    EXPECT_NE(Next(kRecords).find("1,\"GW0001\",0,27,"), std::string::npos);
    ASSERT_TRUE(cap.Sync());
    EXPECT_EQ(cap.Count(kRecords), 1u);
    EXPECT_EQ(cap.Count(kAlarmRecords), 0u);
    EXPECT_EQ(cap.Count(kDataRecords), 0u);
    const auto log = root.Read(kLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("refused: device 2 is outside 1..1"), std::string::npos) << *log;
    EXPECT_NE(log->find("refused: interface 3 is not 1"), std::string::npos) << *log;
    EXPECT_EQ(CountOccurrences(*log, " refused: "), 5) << *log;
}

// What a peer sends is shown as text and cut: a request with terminal
// escapes and a flood of a request on the broker, and an agent's answer with
// escapes and 5,000 characters (snmpget stands in for it). The record goes
// out as the agent gave it; what is printed or logged is its visible form,
// a record cut where the longest row the collector stores ends, a request or
// an answer far sooner.
TEST_F(DunmereRig, ReceivedTextIsShownVisiblyAndCut) {
    ASSERT_TRUE(root.Write(std::string(kWrapperDir) + "/snmpget",
                           "#!/bin/sh\nprintf 'X = STRING: \"\\033]0;owned\\007\\033[2J%s\"\\n' "
                           "\"$(head -c 5000 /dev/zero | tr '\\0' Z)\"\n",
                           0755));
    Process::Options options;
    options.env = agent.ClientEnvironment();
    options.env["PATH"] = root.Path(kWrapperDir) + ":" + getenv("PATH");
    ASSERT_TRUE(dunmere.Start("Dunmere", {}, options));
    ASSERT_TRUE(WaitReady(dunmere));
    ASSERT_TRUE(cap.Publish(kRequest, "<,14,\x1b]0;owned\x07\x1b[2J,1,1,>", 1));
    ASSERT_TRUE(cap.Publish(kRequest, "<,14," + std::string(100000, '7') + ",1,1,>", 1));
    ASSERT_TRUE(cap.Publish(kRequest, "<,14,5,1,1,>", 1));
    const std::string record = Next(kRecords);
    EXPECT_NE(record.find(",\"255\",\"<\",\".1.3.6.1.4.1.99999.1:'\x1b]0;owned\x07\x1b[2J" +
                          std::string(5000, 'Z') + "'-"),
              std::string::npos);
    const std::string shown = "\\x1B]0;owned\\x07\\x1B[2J";
    // The publish's log line follows the publish.
    EXPECT_TRUE(WaitUntil([&] {
        return dunmere.Stdout().find(shown) != std::string::npos &&
               root.Read(kLog).value_or("").find(shown) != std::string::npos;
    }));
    const std::string log = root.Read(kLog).value_or("");
    for (const std::string& text : {dunmere.Stdout(), dunmere.Stderr(), log}) {
        EXPECT_EQ(iosvctest::FirstInvisibleByte(text), "");
        EXPECT_EQ(text.find(std::string(2048, 'Z')), std::string::npos);
        EXPECT_EQ(text.find(std::string(2500, '7')), std::string::npos);
    }
}

TEST_F(DunmereRig, SecondInstanceExitsAndSigtermEndsWithZero) {
    Start(dunmere);
    Process second;
    ASSERT_TRUE(second.Start("Dunmere"));
    const auto second_status = second.WaitForExit();
    ASSERT_TRUE(second_status.has_value());
    EXPECT_EQ(second_status->Describe(), "exit 0");
    EXPECT_NE(second.Stdout().find("Client able to connect to Daemon"), std::string::npos);
    ASSERT_TRUE(dunmere.Signal(SIGTERM));
    const auto status = dunmere.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_NE(dunmere.Stdout().find("SNMP SIGTERM"), std::string::npos);
}

}  // namespace
}  // namespace dunmere
