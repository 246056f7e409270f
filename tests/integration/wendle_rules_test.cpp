// The rule engine (Wendle) against a real broker: input events of every kind,
// well-formed and not, give exactly the relay commands the shipped rules ask
// for, on the command processor's topic, with the configured pause.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/wendle_rig.h"

using namespace std::chrono_literals;

namespace wendle {
namespace {

using namespace gwtest;

TEST_F(WendleRig, EventsGiveTheCommandsOfTheRulesWithTheirPause) {
    ASSERT_EQ(root.SetConfigValue(kGenericCfg, "SendIntervalInSec", "400"), 1);
    StartWendle(wendle, broker);
    struct Case {
        const char* topic;
        std::string payload;
        const char* command;  // nullptr: none
    } cases[] = {
        {kDIOEvent, DI("GW0001", 3, "1"), "<,0,RELAY-2-0,>"},          // DoorAlarm: Alarm
        {kDIOEvent, DI("", 3, "0"), "<,1,RELAY-2-1,>"},                // no device id: Normal
        {kDIOEvent, DI("GW0001", 3, "8"), nullptr},                    // input disabled
        {kDIOEvent, DI("GW0001", 2, "1"), nullptr},                    // no rule for DI2
        {kAIOEvent, Analog("AI", "AI1", "50"), "<,2,RELAY-3-2-30,>"},  // TankLevel: Alarm
        {kAIOEvent, Analog("AI", "AI1", "5"), "<,3,RELAY-4-2-30,>"},   // LowAlarm
        {kAIOEvent, Analog("AI", "AI1", "99.99"), nullptr},            // Failure: relay 255
        {kTemperatureEvent, Analog("TS", "TS1", "50"), "<,4,RELAY-1-4-10-20,>"},
        {kDIOEvent, "garbage", nullptr},
        {"IOCard1/K736/D/DIOEvents", DI("GW0001", 3, "1"), nullptr},  // not the event topic
        {kDIOEvent, DI("GW0001", 3, "9"), "<,5,RELAY-2-1,>"},         // Failure
        {kDIOEvent, DI("GW0001", 3, "1"), "<,6,RELAY-2-0,>"},         // the barrier
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        ASSERT_TRUE(cap.Publish(c.topic, c.payload, 1));
        if (c.command != nullptr) {
            expected.push_back(c.command);
        }
    }
    // Arrival times, polled.
    std::vector<std::chrono::steady_clock::time_point> at;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const size_t n = cap.Count(kCommand);
            while (at.size() < n) {
                at.push_back(std::chrono::steady_clock::now());
            }
            return n >= expected.size();
        },
        kMustCome, 10ms));
    ASSERT_TRUE(cap.Sync());
    std::vector<std::string> got;
    for (const MqttMessage& m : cap.Messages(kCommand)) {
        got.push_back(m.payload);  // no NUL
    }
    EXPECT_EQ(got, expected);
    // The first command may have come while the events were still being
    // sent: the gaps are measured from the second on.
    for (size_t i = 2; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 330ms) << i;
    }
}

// Malformed events, each beside the command a loose reading turns it into
// (input numbers cut to 8 bits or read up to a stray character, values read
// up to a stray character, NaN read as no alarm, a value cut by the payload
// limit). None may send a command: the sound event after them is the
// barrier, and its command must be the first and only one, with sequence
// number 0 and its closing mark. Each leaves one log line naming its field,
// and what Wendle prints holds no zero byte and shows binary bytes visibly.
TEST_F(WendleRig, MalformedEventsSendNoCommandAndLogTheirField) {
    ASSERT_EQ(root.SetConfigValue(kGenericCfg, "SendIntervalInSec", "0"), 1);
    StartWendle(wendle, broker);
    const std::string digits(5000, '9');
    struct Case {
        const char* topic;
        std::string payload;
        const char* loose_command;  // what must not come
        const char* field;          // what the log line names
    } cases[] = {
        {kDIOEvent, DI("GW0001", 259, "1"), "RELAY-2-0", "input name \"DI259\""},
        {kDIOEvent, DI("GW0001", -253, "1"), "RELAY-2-0", "input name \"DI-253\""},
        {kDIOEvent, "\"<\",\"GW0001\",\"DI\",\"DI3.7\",1,\"t\",\">\"", "RELAY-2-0",
         "input name \"DI3.7\""},
        {kDIOEvent, DI("GW0001", 3, "257"), "RELAY-2-0", "value \"257\" of DI3"},
        {kDIOEvent, std::string("\"<\",\"GW0001\",\"DI\",\"DI3\"") + '\0' + ",1,\"t\",\">\"",
         "RELAY-2-1", "no value field for DI3"},
        {kAIOEvent, Analog("AI", "AI257", "50"), "RELAY-3-2-30", "input name \"AI257\""},
        {kAIOEvent, Analog("AI", "AI1e308", "50"), "RELAY-3-2-30", "input name \"AI1e308\""},
        {kTemperatureEvent, Analog("TS", "TS257", "50"), "RELAY-1-4-10-20", "input name \"TS257\""},
        {kAIOEvent, Analog("AI", "AI1", ""), "RELAY-4-2-30", "value \"\" of AI1"},
        {kAIOEvent, Analog("AI", "AI1", "garbage"), "RELAY-4-2-30", "value \"garbage\" of AI1"},
        {kAIOEvent, Analog("AI", "AI1", "5abc"), "RELAY-4-2-30", "value \"5abc\" of AI1"},
        {kAIOEvent, Analog("AI", "AI1", "0x10"), "RELAY-3-1", "value \"0x10\" of AI1"},
        {kAIOEvent, Analog("AI", "AI1", "NaN"), "RELAY-3-1", "value \"NaN\" of AI1"},
        {kTemperatureEvent, Analog("TS", "TS1", "NaN"), "RELAY-1-1", "value \"NaN\" of TS1"},
        {kAIOEvent, Analog("AI", "AI1", "5\x01\xff"), "RELAY-4-2-30",
         "value \"5\\x01\\xFF\" of AI1"},
        {kAIOEvent, Analog("AI", "AI1", digits), "RELAY-4-2-30", "cut in its value field"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cap.Publish(c.topic, c.payload, 1));
    }
    ASSERT_TRUE(cap.Publish(kDIOEvent, DI("GW0001", 3, "1"), 1));
    ASSERT_TRUE(cap.WaitForCount(kCommand, 1));
    ASSERT_TRUE(cap.Sync());
    std::vector<std::string> got;
    for (const MqttMessage& m : cap.Messages(kCommand)) {
        got.push_back(m.payload);
    }
    EXPECT_EQ(got, std::vector<std::string>{"<,0,RELAY-2-0,>"})
        << "none of these may come:" << [&] {
               std::string all;
               for (const Case& c : cases)
                   all += std::string(" ") + c.loose_command;
               return all;
           }();

    // The worker logs each refusal before it handles the barrier.
    const std::string log = root.Read(kLog).value_or("");
    std::vector<std::string> refused;
    for (size_t at = log.find("Event refused"); at != std::string::npos;
         at = log.find("Event refused", at + 1)) {
        refused.push_back(log.substr(at, log.find('\n', at) - at));
    }
    ASSERT_EQ(refused.size(), std::size(cases)) << log;
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_NE(refused[i].find(cases[i].field), std::string::npos) << i << ": " << refused[i];
    }

    const std::string out = wendle.Stdout();
    for (const std::string& text : {out, wendle.Stderr(), log}) {
        const size_t zero = text.find('\0');
        EXPECT_EQ(zero, std::string::npos) << text.substr(zero < 200 ? 0 : zero - 200, 220);
    }
    EXPECT_NE(out.find("payload = <\"<\",\"GW0001\",\"AI\",\"AI1\",\"5\\x01\\xFF\","),
              std::string::npos);
    EXPECT_NE(
        out.find(
            "payload = <\"<\",\"GW0001\",\"DI\",\"DI3\",1,\"01/02/2024 10:00:00\",\">\"\\x00>"),
        std::string::npos);
}

// What the services write under settings beyond the shipped ones gives the
// rules' commands: a DeviceID holding commas and double quotes (the digital
// service), a conversion that overflowed a float, written "inf" or "-inf"
// (the analog service: above every upper threshold, below every lower one).
// A conversion that gave NaN, written "nan", is no reading and gives none.
TEST_F(WendleRig, EventsWrittenUnderEverySettingGiveTheirCommands) {
    ASSERT_EQ(root.SetConfigValue(kGenericCfg, "SendIntervalInSec", "0"), 1);
    StartWendle(wendle, broker);
    const struct {
        const char* topic;
        std::string payload;
        const char* command;  // nullptr: none
    } cases[] = {
        {kDIOEvent, DI("GW,\"01\",", 3, "1"), "<,0,RELAY-2-0,>"},
        {kAIOEvent, Analog("AI", "AI1", "nan"), nullptr},
        {kAIOEvent, Analog("AI", "AI1", "inf"), "<,1,RELAY-3-2-30,>"},
        {kAIOEvent, Analog("AI", "AI1", "-nan"), nullptr},
        {kAIOEvent, Analog("AI", "AI1", "-inf"), "<,2,RELAY-4-2-30,>"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(cap.Publish(c.topic, c.payload, 1));
        if (c.command != nullptr) {
            expected.push_back(c.command);
        }
    }
    ASSERT_TRUE(cap.WaitForCount(kCommand, expected.size()));
    ASSERT_TRUE(cap.Sync());
    std::vector<std::string> got;
    for (const MqttMessage& m : cap.Messages(kCommand)) {
        got.push_back(m.payload);
    }
    EXPECT_EQ(got, expected);
}

// A rule with two actions: its two commands leave the configured pause
// apart, and an event sent meanwhile is received before the second one
// leaves (the pause does not hold up the broker connection).
TEST_F(WendleRig, ThePauseSeparatesTheCommandsAndEventsStillArrive) {
    std::string rules =
        "NoOfEvents = 1; Event1 = \"Pair\"; PairEnable = 1;\n"
        "PairNumberOfSensors = 1; PairSensor1Type = 0; PairSensor1Number = 3;\n"
        "PairSensor1TriggerState = 1; PairNumberOfActions = 2;\n";
    for (int k = 1; k <= 2; ++k) {
        const std::string a = "PairAction" + std::to_string(k);
        for (const char* group : {"Alarm", "Normal", "LowAlarm", "Failure"}) {
            const bool used = std::string(group) == "Alarm" || std::string(group) == "Normal";
            rules += a + group + "RelayNumber = " + (used ? std::to_string(k) : "255") + ";\n";
            rules +=
                a + group + "RelayAction = " + (std::string(group) == "Alarm" ? "0" : "1") + ";\n";
            rules += a + group + "RelayOnTimeOut = 0;\n" + a + group + "RelayOffTimeOut = 0;\n";
        }
    }
    ASSERT_TRUE(root.Write(kEventsCfg, rules));
    constexpr auto kInterval = 2000ms;
    ASSERT_EQ(root.SetConfigValue(kGenericCfg, "SendIntervalInSec", "2000"), 1);
    StartWendle(wendle, broker);
    EXPECT_EQ(wendle.CountOutput("has no "), 0) << wendle.Stdout();

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(cap.Publish(kDIOEvent, DI("GW0001", 3, "1"), 1));
    ASSERT_TRUE(cap.Publish(kDIOEvent, DI("SECOND", 3, "0"), 1));
    std::vector<std::chrono::steady_clock::time_point> at;
    std::optional<std::chrono::steady_clock::time_point> second_received;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const size_t n = cap.Count(kCommand);
            while (at.size() < n) {
                at.push_back(std::chrono::steady_clock::now());
            }
            if (!second_received && wendle.CountOutput("\"SECOND\"") > 0) {
                second_received = std::chrono::steady_clock::now();
            }
            return n >= 4 && second_received;
        },
        kMustCome + 4 * kInterval, 10ms));
    std::vector<std::string> got;
    for (const MqttMessage& m : cap.Messages(kCommand)) {
        got.push_back(m.payload);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"<,0,RELAY-1-0,>", "<,1,RELAY-2-0,>",
                                             "<,2,RELAY-1-1,>", "<,3,RELAY-2-1,>"}));
    // Half the pause is a margin no delivery jitter crosses: commands sent
    // together arrive within milliseconds of each other.
    auto ms = [](auto d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], kInterval / 2) << i << ": " << ms(at[i] - at[i - 1]) << " ms";
    }
    // The second event was in before the first pause had ended (held up by
    // the pauses it would come after both).
    EXPECT_LT(*second_received - sent, kInterval) << ms(*second_received - sent) << " ms";
}

TEST_F(WendleRig, SecondInstanceAndSigterm) {
    StartWendle(wendle, broker);
    Process second;
    ASSERT_TRUE(second.Start("Wendle", {"second"}));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->Describe(), "exit 0");
    EXPECT_TRUE(second.WaitForOutputLine("Client able to connect to Daemon <second> "));
    ASSERT_TRUE(wendle.Signal(SIGTERM));
    const auto ended = wendle.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->Describe(), "exit 0");
    const std::string log = root.Read(kLog).value_or("");
    EXPECT_NE(log.find("Wendle: SIGTERM"), std::string::npos) << log;
    EXPECT_NE(log.find("Wendle Started As Client"), std::string::npos) << log;
}

}  // namespace
}  // namespace wendle
