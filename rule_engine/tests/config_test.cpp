// The rule engine's readers, and the shipped config/ tree: the engine hears
// the events the digital and analog services publish and its commands reach
// the command processor.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "common/config_reader.h"
#include "rule_engine/rules.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {
namespace {

// Both readers fill the same WendleConfig, one after the other, from files written here. Most
// counts are set above their table size on purpose, so the checks show the clamping as well as the
// plain reading.
TEST(WendleConfig, RulesThresholdsAndClamps) {
    char dir[] = "/tmp/wendlecfgXXXXXX";
    // mkdtemp writes the final name over the XXXXXX in place, which is why dir is a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string events = std::string(dir) + "/events.cfg";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(events) << "NoOfEvents = 12;\n"
                             "Event1 = \"HighTemp\"; HighTempEnable = 1;\n"
                             "HighTempNumberOfSensors = 3; HighTempSensor1Type = 3;\n"
                             "HighTempSensor1Number = 1; HighTempSensor1TriggerState = 0;\n"
                             "HighTempNumberOfActions = 1;\n"
                             "HighTempAction1AlarmRelayNumber = 1;\n"
                             "HighTempAction1NormalRelayNumber = 2;\n"
                             "HighTempAction1LowAlarmRelayNumber = 3;\n"
                             "HighTempAction1FailureRelayNumber = 4;\n"
                             "HighTempAction1AlarmRelayAction = 2;\n"
                             "HighTempAction1AlarmRelayOnTimeOut = 300;\n"
                             "HighTempAction1NormalRelayOffTimeOut = 255;\n"
                             "Event2 = \"Off\"; OffEnable = 0; OffNumberOfSensors = 1;\n";
    WendleConfig c;
    ASSERT_EQ(ReadEventActionConfig(&c, events), 0);
    // 12 is held to 10. Events 3 to 10 have no keys in the file, so they stay disabled, and the
    // reader still returns 0.
    EXPECT_EQ(c.ui16_NoOfEvents, kMaxEvents);
    const Event& e = c.events[0];
    EXPECT_EQ(e.i8_EventName, "HighTemp");
    EXPECT_EQ(e.numberOfTriggers, kMaxTriggers);
    EXPECT_EQ(e.trigger[0].sensorType, kTemperature);
    EXPECT_EQ(e.action[0].group[kAlarm].RelayNumber, 1);
    // The four relay numbers differ, so a group read into the wrong state would show here.
    EXPECT_EQ(e.action[0].group[kFailure].RelayNumber, 4);
    EXPECT_EQ(e.action[0].group[kAlarm].RelayAction, 2);
    EXPECT_EQ(e.action[0].group[kAlarm].RelayOnTimeOut, 255);  // 300 s cannot travel
    // 255 is the limit itself and is kept without a cut; only larger times are lowered.
    EXPECT_EQ(e.action[0].group[kNormal].RelayOffTimeOut, 255);
    EXPECT_EQ(c.events[1].numberOfTriggers, 0);  // disabled: not read

    const std::string inputs = std::string(dir) + "/inputs.cfg";
    std::ofstream(inputs) << "NoOfAI = 1; AI1UpperThreshold = 40; AI1LowerThreshold = 10.5;\n"
                             "noOfTempSensors = 5; TemperatureSensor1UpperThreshold = 45.0;\n";
    ASSERT_EQ(ReadInputConfig(&c, inputs), 0);
    EXPECT_EQ(c.aio.ai[0].upperThreshold, 40.0f);
    EXPECT_EQ(c.aio.ai[0].lowerThreshold, 10.5f);
    // 5 is held to 2, so sensor 2 is looked up although the file has no thresholds for it.
    EXPECT_EQ(c.ts.noOfTempSensors, kMaxThresholds);
    EXPECT_EQ(c.ts.ts[0].upperThreshold, 45.0f);
    EXPECT_EQ(c.ts.ts[1].upperThreshold, 0.0f);  // missing: 0.0
    std::system((std::string("rm -rf ") + dir).c_str());
}

// True when one of the entries prefix1 to prefix<count> equals the topic; an entry numbered above
// the count is not seen. If the count key is missing, the EXPECT records the failure, count stays
// 0 and the result is false.
bool Names(const ConfigReader& file, const char* count_key, const char* prefix,
           const std::string& topic) {
    int32_t count = 0;
    EXPECT_TRUE(file.Int(count_key, &count)) << file.Path();
    for (int n = 1; n <= count; ++n) {
        std::string value;
        if (file.String(prefix + std::to_string(n), &value) && value == topic) {
            return true;
        }
    }
    return false;
}

TEST(ShippedConfig, RuleEngineTopicsMeetTheirPeers) {
    // Below GW_CONFIG_DIR the tree repeats the absolute /root/ paths that wendle_config.h names.
    const std::string root = std::string(GW_CONFIG_DIR) + "/root/";
    ConfigReader wendle, ravelle, kestwin, tamsel;
    ASSERT_TRUE(wendle.Load(root + "WendleAppComponent/etc/Config/WendleAppTopics.cfg"));
    ASSERT_TRUE(ravelle.Load(root + "RavelleAppComponent/etc/Config/RavelleTopics.cfg"));
    ASSERT_TRUE(kestwin.Load(root + "KestwinAppComponent/etc/Config/KestwinAppTopics.cfg"));
    ASSERT_TRUE(tamsel.Load(root + "TamselAppComponent/etc/Config/TamselAppTopics.cfg"));
    std::string commands, di_event, ai_event;
    ASSERT_TRUE(wendle.String("InternalCmdPublishTopic", &commands));
    EXPECT_TRUE(Names(ravelle, "NoOfSubscribeTopics", "SubscribeTopic", commands));
    ASSERT_TRUE(kestwin.String("DIEventPublishTopic", &di_event));
    ASSERT_TRUE(tamsel.String("AIOEventPublishTopic", &ai_event));
    // The topics are compared as whole text because EventKind knows no other spelling: a publisher
    // whose topic differs by one character would have its events ignored.
    EXPECT_EQ(di_event, kDIOEventTopic);
    EXPECT_EQ(ai_event, kAIOEventTopic);
    for (const char* topic : {kDIOEventTopic, kAIOEventTopic, kTemperatureEventTopic}) {
        EXPECT_TRUE(Names(wendle, "NoOfSubscribeTopics", "SubscribeTopic", topic)) << topic;
    }
    // The shipped rules read whole.
    WendleConfig c;
    ASSERT_EQ(ReadEventActionConfig(
                  &c, root + "WendleAppComponent/etc/Config/WendleSensorEventsActions.cfg"),
              0);
    EXPECT_EQ(c.ui16_NoOfEvents, 3);
    // The default is 0, so 20 must come from the file. Off times are the last keys read for an
    // action, so this also shows that the third rule is enabled and read to its end.
    EXPECT_EQ(c.events[2].action[0].group[kAlarm].RelayOffTimeOut, 20);
}

}  // namespace
}  // namespace gw::wendle
