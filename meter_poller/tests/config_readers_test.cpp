// The poller's configuration readers on small fixture files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "meter_poller/device_config.h"
#include "meter_poller/fixed_packet_config.h"
#include "meter_poller/mqtt_topics_config.h"

using namespace gw::meter;

namespace {

std::string Fixture(const char* name) {
    return std::string(GW_METER_FIXTURES) + "/" + name;
}

}  // namespace

TEST(ConfigReaders, MqttTopicsClampTheTopicCountAndKeepLowValues) {
    MqttTopics t;
    // ASSERT ends the test when the file does not load; otherwise the checks for empty topics
    // below could pass on untouched defaults.
    ASSERT_EQ(ReadMqttTopicsConfig(t, Fixture("PellmarMqttConfig.cfg")), 0);
    EXPECT_EQ(t.i32_SubscribeQos, 0);  // reported, kept
    EXPECT_EQ(t.i32_PublishQOS, 1);
    EXPECT_EQ(t.i32_NumOfSubscribedTopics, 10);
    EXPECT_EQ(t.i8_PellmarSubTopics[0], "a/1");
    // Entries count from 0 and topics from 1, so the tenth topic, the last one the clamp lets in,
    // sits in entry 9.
    EXPECT_EQ(t.i8_PellmarSubTopics[9], "a/10");
    EXPECT_EQ(t.i8_PellmarSubTopics[2], "");  // missing key stays empty
    EXPECT_EQ(t.i8_PellmarPubTopics[1], "");  // a number is not a topic
    EXPECT_EQ(t.i32_MainLoopWaitIntervalInMilliSec, 250);
}

TEST(ConfigReaders, FixedPacketReadsIdentifiersOnlyWhenEnabledAndCutsToWidth) {
    FixedPacketConfig c;
    ASSERT_EQ(ReadFixedPacketConfig(c, Fixture("FixedPacketConfig.cfg")), 0);
    EXPECT_EQ(c.Individualregisterstartmark, "[");
    EXPECT_EQ(c.Individualregisterendmark, "]");
    EXPECT_EQ(c.FailureDataCharacter, "FAILUR");  // 6 characters at most
    EXPECT_EQ(c.DeviceIDEnable, 0);
    EXPECT_EQ(c.DeviceID, "");  // not read while disabled
    EXPECT_EQ(c.SiteID, "S1");
    EXPECT_EQ(c.IMEINo, "");  // an integer is not the text the poller reads
    EXPECT_EQ(c.MultiblockEnable, 1);
    EXPECT_EQ(c.BlockSeperatorCharacter, "#");
    EXPECT_EQ(c.DisableVendrik, 1);
    EXPECT_EQ(c.EnableModbusAlarmPacketPublish, 1);
}

TEST(ConfigReaders, UnreadableFilesFail) {
    FixedPacketConfig c;
    // Both files give the same -1, so a caller cannot tell from the result which kind of failure
    // it met.
    EXPECT_EQ(ReadGenericFileConfig(c, Fixture("Broken.cfg")), -1);
    EXPECT_EQ(ReadGenericFileConfig(c, Fixture("Missing.cfg")), -1);
    MqttTopics t;
    EXPECT_EQ(ReadMqttTopicsConfig(t, Fixture("Missing.cfg")), -1);
}

TEST(ConfigReaders, DeviceFileFillsLine1AndClampsCounts) {
    // SendParams holds the meters of both lines by value, so it is kept on the heap rather than on
    // the test's stack.
    auto params = std::make_unique<SendParams>();
    ASSERT_EQ(ReadEnergyMeterConfigs(*params, Fixture("RS485DeviceConfig.cfg")), 0);
    // Runs second on the same block: the alarm and event checks at the end need it, and the device
    // values checked before them must have survived it.
    ASSERT_EQ(ReadEnergyMeterAlarmConfigs(*params, Fixture("RS485DeviceConfig.cfg")), 0);
    const RS485PortConfig& line = params->RS485PortConfig[0];
    EXPECT_EQ(line.i32_NumberOfMeters, 3);
    EXPECT_EQ(line.i32_NoOfMetersPerLine, 2);
    const MeterConfig& m1 = line.Meters[0];
    // 29 is the length limit of i8_Model, so the check is on the cut and not on the text.
    EXPECT_EQ(m1.i8_Model.size(), 29u);
    EXPECT_EQ(m1.MeterID, 11);
    EXPECT_EQ(m1.SlaveID, 0);  // reported, kept
    EXPECT_EQ(m1.Parity, 2);
    // 20 is kMaxBlocksPerMeter, the size of the per-block arrays. A larger count would lead loops
    // past their end; entry 19, checked below, is the last one.
    EXPECT_EQ(m1.NumOfBlocks, 20);
    EXPECT_EQ(m1.StartRegister[0], 40001);
    EXPECT_EQ(m1.i32_FunctionalCode[0], 6);  // reported, kept
    EXPECT_EQ(m1.StartRegister[19], 40100);
    // Type 2 is TCP, the case in which the address on the next line matters.
    EXPECT_EQ(line.Meters[1].i32_ModbusCommType, 2);
    EXPECT_EQ(line.Meters[1].i8_ModbusCommIP, "10.0.0.2");
    EXPECT_EQ(line.Meters[1].NumOfBlocks, 0);
    // Meter 3 is above NoOfEMetersInLine1: no block count, so no blocks.
    EXPECT_EQ(line.Meters[2].NumOfBlocks, 0);
    EXPECT_EQ(line.Meters[2].StartRegister[0], 0);
    // 32 is kMaxDefinitionsPerMeter, the capacity of the Alarms table, so the count can be used as
    // a loop bound over it.
    EXPECT_EQ(m1.NumOfAlarms, 32);
    EXPECT_EQ(m1.Alarms[1].Enabled, 1);
    EXPECT_EQ(m1.Alarms[1].Name, "Current");
    EXPECT_EQ(m1.Alarms[1].UpperThreshold, "");  // written as a number: not read
    EXPECT_EQ(m1.Alarms[1].LowerThreshold, "0");
    EXPECT_EQ(line.runAlarmflagscript, 1);
    EXPECT_EQ(line.Meters[1].NumOfEvents, 1);
    EXPECT_EQ(line.Meters[1].Events[0].Enabled, 1);
}
