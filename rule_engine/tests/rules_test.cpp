// Events in, relay commands out: classification, trigger matching, the
// command text and the sequence counter.
#include "rule_engine/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::wendle {
namespace {

RelaySetting Setting(uint16_t relay, uint16_t action, uint16_t on = 0, uint16_t off = 0) {
    return {relay, action, on, off};
}

// Rule 1: DI3 (alarm at 1), two actions. Rule 2: AI1. Rule 3: TS2.
// Each state's setting names the state by its relay number: Alarm 1,
// Normal 2, LowAlarm 3, Failure 4 (action 2 adds 10).
WendleConfig Config() {
    WendleConfig c;
    c.ui16_NoOfEvents = 3;
    const std::pair<SensorType, uint16_t> triggers[] = {
        {kDigital, 3}, {kAnalog, 1}, {kTemperature, 2}};
    for (int i = 0; i < 3; ++i) {
        Event& e = c.events[static_cast<size_t>(i)];
        e.i8_EventName = "Rule" + std::to_string(i + 1);
        e.eventEnable = 1;
        e.numberOfTriggers = 1;
        e.trigger[0] = {triggers[i].first, triggers[i].second, 1};
        e.numberOfActions = i == 0 ? 2 : 1;
        for (int k = 0; k < e.numberOfActions; ++k) {
            for (int g = 0; g < 4; ++g) {
                e.action[static_cast<size_t>(k)].group[static_cast<size_t>(g)] =
                    Setting(static_cast<uint16_t>(g + 1 + 10 * k), 1);
            }
        }
    }
    c.aio.ai[0] = {40.0f, 10.0f};
    c.ts.ts[1] = {30.0f, 5.0f};
    return c;
}

std::string DI(int n, const std::string& value, const std::string& device = "GW01") {
    return "\"<\",\"" + device + "\",\"DI\",\"DI" + std::to_string(n) + "\"," + value +
           ",\"01/02/2024 10:00:00\",\">\"" + std::string(1, '\0');
}
std::string AI(const char* type, const char* name, const std::string& value) {
    return std::string("\"<\",\"GW01\",\"") + type + "\",\"" + name + "\",\"" + value +
           "\",\"01/02/2024 10:00:00\",\">\"";
}

std::vector<std::string> Commands(const WendleConfig& c, SensorType kind,
                                  const std::string& payload) {
    int32_t seq = 0;
    return CommandsForEvent(c, kind, payload, &seq);
}

TEST(Rules, EventsGiveTheRelayCommandsOfTheirState) {
    const WendleConfig c = Config();
    struct Case {
        SensorType kind;
        std::string payload;
        std::vector<std::string> commands;
    } cases[] = {
        {kDigital, DI(3, "1"), {"<,0,RELAY-1-1,>", "<,1,RELAY-11-1,>"}},
        {kDigital, DI(3, "0"), {"<,0,RELAY-2-1,>", "<,1,RELAY-12-1,>"}},
        {kDigital, DI(3, "9"), {"<,0,RELAY-4-1,>", "<,1,RELAY-14-1,>"}},
        {kDigital, DI(3, "8"), {}},                                           // disabled input
        {kDigital, DI(2, "1"), {}},                                           // no rule names DI2
        {kDigital, DI(3, "1", ""), {"<,0,RELAY-1-1,>", "<,1,RELAY-11-1,>"}},  // no device id
        // A configured DeviceID may hold commas and double quotes.
        {kDigital, DI(3, "1", "GW,\"01\","), {"<,0,RELAY-1-1,>", "<,1,RELAY-11-1,>"}},
        {kDigital, "garbage", {}},
        // Numbers beyond the input range name no input, and a value beyond
        // the digital states is no state: both refused.
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI4294967299\",1,\"t\",\">\"", {}},
        {kDigital, DI(3, "4294967297"), {}},
        // Leading zeros are still the whole number; the largest input number.
        {kDigital,
         "\"<\",\"GW01\",\"DI\",\"DI003\",01,\"t\",\">\"",
         {"<,0,RELAY-1-1,>", "<,1,RELAY-11-1,>"}},
        // Every form of a decimal number reads as that number.
        {kAnalog, AI("AI", "AI1", "5e1"), {"<,0,RELAY-1-1,>"}},
        {kAnalog, AI("AI", "AI1", "+.5E2"), {"<,0,RELAY-1-1,>"}},
        {kAnalog, AI("AI", "AI1", "50."), {"<,0,RELAY-1-1,>"}},
        {kAnalog, AI("AI", "AI1", "-3"), {"<,0,RELAY-3-1,>"}},
        {kAnalog, AI("AI", "AI1", "50"), {"<,0,RELAY-1-1,>"}},
        {kAnalog, AI("AI", "AI1", "5"), {"<,0,RELAY-3-1,>"}},
        {kAnalog, AI("AI", "AI1", "40"), {"<,0,RELAY-2-1,>"}},
        {kAnalog, AI("AI", "AI1", "10"), {"<,0,RELAY-2-1,>"}},
        {kAnalog, AI("AI", "AI1", "10000"), {"<,0,RELAY-4-1,>"}},
        {kAnalog, AI("AI", "AI1", "99.99"), {"<,0,RELAY-4-1,>"}},  // the analog failure mark
        {kAnalog, AI("AI", "AI1", "8888.889"), {}},                // disabled
        {kAnalog, AI("AI", "AI1", "8888.89"), {"<,0,RELAY-1-1,>"}},
        {kTemperature, AI("TS", "TS2", "4.5"), {"<,0,RELAY-3-1,>"}},
        // A conversion that overflowed a float is written "inf" or "-inf":
        // above every upper threshold, below every lower one.
        {kAnalog, AI("AI", "AI1", "inf"), {"<,0,RELAY-1-1,>"}},
        {kTemperature, AI("TS", "TS2", "-inf"), {"<,0,RELAY-3-1,>"}},
        {kTemperature, AI("TS", "TS2", "99.99"), {"<,0,RELAY-1-1,>"}},
        {kAnalog, AI("TS", "TS2", "4.5"), {}},  // the topic's kind decides
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.payload);
        EXPECT_EQ(Commands(c, k.kind, k.payload), k.commands);
    }
}

std::vector<std::string> g_logged;
void Log(const std::string& line) {
    g_logged.push_back(line);
}

// Each malformed event would switch a relay if read loosely (as the comment
// says); it gives no command and one log line naming the field at fault.
TEST(Rules, MalformedEventsGiveNoCommandAndOneLineNamingTheField) {
    const WendleConfig c = Config();  // rules on DI3, AI1 and TS2
    const std::string long_value(5000, '7');
    const std::string long_source(600, 'G');
    struct Case {
        SensorType kind;
        std::string payload;
        const char* field;  // a text the log line must hold
    } cases[] = {
        // Input numbers cut to 8 bits or read up to a stray character: DI3, AI1, TS2.
        {kDigital, DI(259, "1"), "input name \"DI259\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI-253\",1,\"t\",\">\"", "input name \"DI-253\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI3.7\",1,\"t\",\">\"", "input name \"DI3.7\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI+3\",1,\"t\",\">\"", "input name \"DI+3\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI 3\",1,\"t\",\">\"", "input name \"DI 3\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI3x\",1,\"t\",\">\"", "input name \"DI3x\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"AI3\",1,\"t\",\">\"", "input name \"AI3\""},
        {kDigital, DI(0, "1"), "input name \"DI0\""},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI\",1,\"t\",\">\"", "input name \"DI\""},
        {kAnalog, AI("AI", "AI257", "50"), "input name \"AI257\""},
        {kAnalog, AI("AI", "AI1e308", "50"), "input name \"AI1e308\""},
        {kTemperature, AI("TS", "TS258", "4.5"), "input name \"TS258\""},
        {kDigital, "\"<\",\"GW01\",\"DI\"", "no input name"},
        {kDigital, "\"<\",\"GW01\",\"DI\",\"DI3\"", "no value field for DI3"},
        // Digital values that are no state: 257 and 4294967297 cut to 1.
        {kDigital, DI(3, "257"), "value \"257\" of DI3"},
        {kDigital, DI(3, "4294967297"), "value \"4294967297\" of DI3"},
        {kDigital, DI(3, "2"), "value \"2\" of DI3"},
        {kDigital, DI(3, "-1"), "value \"-1\" of DI3"},
        {kDigital, DI(3, "1.0"), "value \"1.0\" of DI3"},
        {kDigital, DI(3, " 1"), "value \" 1\" of DI3"},
        {kDigital, DI(3, ""), "value \"\" of DI3"},
        // Analog and temperature values that are not wholly a finite number:
        // read loosely as 0, 5, 16 or NaN (which is no alarm).
        {kAnalog, AI("AI", "AI1", ""), "value \"\" of AI1"},
        {kAnalog, AI("AI", "AI1", "garbage"), "value \"garbage\" of AI1"},
        {kAnalog, AI("AI", "AI1", "5abc"), "value \"5abc\" of AI1"},
        {kAnalog, AI("AI", "AI1", "0x10"), "value \"0x10\" of AI1"},
        {kAnalog, AI("AI", "AI1", "NaN"), "value \"NaN\" of AI1"},
        {kAnalog, AI("AI", "AI1", "1e39"), "value \"1e39\" of AI1"},  // beyond a float
        {kAnalog, AI("AI", "AI1", " 50"), "value \" 50\" of AI1"},
        {kAnalog, AI("AI", "AI1", "5e"), "value \"5e\" of AI1"},
        {kAnalog, AI("AI", "AI1", "."), "value \".\" of AI1"},
        {kAnalog, AI("AI", "AI1", "5\x01"), "value \"5\\x01\" of AI1"},
        {kTemperature, AI("TS", "TS2", "nan"), "value \"nan\" of TS2"},
        // Cut by the payload limit: the value, or everything after the source id.
        {kAnalog, AI("AI", "AI1", long_value.c_str()), "cut in its value field"},
        {kAnalog, AI("AI", "AI1", ("1" + long_value).c_str()), "cut in its value field"},
        {kDigital, DI(3, "1", long_source), "cut in its source id field"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.payload.substr(0, 80));
        g_logged.clear();
        int32_t seq = 0;
        EXPECT_EQ(CommandsForEvent(c, k.kind, k.payload, &seq, Log), std::vector<std::string>{});
        EXPECT_EQ(seq, 0);
        ASSERT_EQ(g_logged.size(), 1u);
        EXPECT_NE(g_logged[0].find(k.field), std::string::npos) << g_logged[0];
        EXPECT_LT(g_logged[0].size(), 200u) << g_logged[0];
        EXPECT_EQ(g_logged[0].find('\0'), std::string::npos);
    }
    // An event right at the limit is read whole.
    std::string at_limit = AI("AI", "AI1", "50");
    at_limit.insert(at_limit.find("GW01"), records::kMaxIoEventChars - at_limit.size(), 'G');
    ASSERT_EQ(at_limit.size(), records::kMaxIoEventChars);
    EXPECT_EQ(Commands(c, kAnalog, at_limit), std::vector<std::string>{"<,0,RELAY-1-1,>"});
}

TEST(Rules, TriggersActionsAndThresholdEntries) {
    WendleConfig c = Config();
    // Two matching triggers: the last one's trigger state decides.
    c.events[0].numberOfTriggers = 2;
    c.events[0].trigger[0] = {kDigital, 3, 0};
    c.events[0].trigger[1] = {kDigital, 3, 1};
    EXPECT_EQ(Commands(c, kDigital, DI(3, "1")),
              (std::vector<std::string>{"<,0,RELAY-1-1,>", "<,1,RELAY-11-1,>"}));
    // Relay 255 in action 1 stops the rule; later rules still send.
    c.events[0].action[0].group[kAlarm].RelayNumber = 255;
    c.events[1].trigger[0] = {kDigital, 3, 1};
    EXPECT_EQ(Commands(c, kDigital, DI(3, "1")), std::vector<std::string>{"<,0,RELAY-1-1,>"});
    // An analog trigger without a threshold entry: the rule is skipped.
    c = Config();
    c.events[1].trigger[0] = {kAnalog, 3, 0};
    EXPECT_EQ(Commands(c, kAnalog, AI("AI", "AI3", "50")), std::vector<std::string>{});
    c.events[1].trigger[0] = {kAnalog, 0, 0};
    EXPECT_EQ(Commands(c, kAnalog, "\"<\""), std::vector<std::string>{});
}

TEST(Rules, Sequence) {
    int32_t seq = 998;
    const WendleConfig c = Config();
    EXPECT_EQ(CommandsForEvent(c, kDigital, DI(3, "1"), &seq),
              (std::vector<std::string>{"<,998,RELAY-1-1,>", "<,999,RELAY-11-1,>"}));
    EXPECT_EQ(seq, 0);
}

}  // namespace
}  // namespace gw::wendle
