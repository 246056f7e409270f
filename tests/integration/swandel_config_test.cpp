// Swandel given a configuration it cannot run with: one of its three files
// that cannot be read, a count its tables cannot hold, a watched device that
// is not in the device file or a register block no read request carries. It
// ends start-up with status -1, the line of what failed and the configuration
// line (also in its log), before it touches the broker or the line.
#include <unistd.h>

#include "tests/integration/config_failure_check.h"
#include "tests/integration/swandel_rig.h"

namespace swandel {
namespace {

using namespace gwtest;

constexpr const char* kMqtt = "/root/AlarmComponent/etc/Config/SwandelAppMqttConfig.cfg";

TEST_F(SwandelRig, AConfigurationItCannotRunWithEndsStartUp) {
    using Case = ConfigFailureCase;
    const std::string devices_failed = "Failure in reading ReadSwandelConfigs";
    const std::string mqtt_failed = "Failure in reading ReadSwandelMqttConfigs";
    const Case cases[] = {
        {"device file unreadable", board::kLine1DevicesCfg, nullptr, nullptr, {devices_failed}},
        // The device tables hold 100 devices, the topic tables 10 topics.
        {"101 devices",
         board::kLine1DevicesCfg,
         "NoOfDevices",
         "101",
         {"NoOfDevices = 101 is outside 0..100", devices_failed}},
        {"MQTT file unreadable", kMqtt, nullptr, nullptr, {mqtt_failed}},
        {"11 publish topics",
         kMqtt,
         "NumOfPublishTopics",
         "11",
         {"NumOfPublishTopics = 11 is outside 0..10", mqtt_failed}},
        {"11 subscribe topics",
         kMqtt,
         "NumOfSubscribedTopics",
         "11",
         {"NumOfSubscribedTopics = 11 is outside 0..10", mqtt_failed}},
        {"general file unreadable",
         kGeneral,
         nullptr,
         nullptr,
         {"Failure in reading i8_SwandelGeneralConfigFile"}},
        // The device file has two devices.
        {"watched device not in the file",
         kGeneral,
         "MeterIDIN",
         "3",
         {"MeterIDIN = 3 is outside 1..2"}},
        {"no watched device", kGeneral, "MeterIDIN", "0", {"MeterIDIN = 0 is outside 1..2"}},
        // A read request carries 1 to 125 registers.
        {"126 registers",
         kGeneral,
         "NumberOfRegisters_1",
         "126",
         {"NumberOfRegisters_1 = 126 is outside 1..125"}},
    };
    int ended = 0;
    for (const Case& c : cases) {
        ExpectConfigFailureEnds(root, "Swandel", c, kLog, &ended);
        EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
    }
    // The files restored: it starts and polls.
    Start(swandel);
    EXPECT_TRUE(WaitPolls(1));
}

}  // namespace
}  // namespace swandel
