// Swandel given a configuration it cannot run with: one of its three files
// that cannot be read, a count its tables cannot hold, a watched device that
// is not in the device file or a register block no read request carries. It
// ends start-up with status -1, the line of what failed and the configuration
// line (also in its log), before it touches the broker or the line.
#include <unistd.h>

#include "tests/integration/swandel_rig.h"

namespace swandel {
namespace {

using namespace gwtest;

constexpr const char* kMqtt = "/root/AlarmComponent/etc/Config/SwandelAppMqttConfig.cfg";
constexpr const char* kConfigFailure =
    "******************* Error in reading Config: Returning from Main ***********************";

TEST_F(SwandelRig, AConfigurationItCannotRunWithEndsStartUp) {
    struct Case {
        const char* name;
        const char* file;
        const char* key;    // nullptr: the file is taken away
        const char* value;  // the key's new value
        // Printed in this order, before the configuration line.
        std::vector<std::string> lines;
    };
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
        SCOPED_TRACE(c.name);
        const std::optional<std::string> kept = root.Read(c.file);
        ASSERT_TRUE(kept.has_value()) << c.file;
        if (c.key != nullptr) {
            ASSERT_EQ(root.SetConfigValue(c.file, c.key, c.value), 1) << c.key;
        } else {
            ASSERT_EQ(unlink(root.Path(c.file).c_str()), 0) << c.file;
        }
        Process p;
        ASSERT_TRUE(p.Start("Swandel"));
        const std::optional<ExitStatus> status = p.WaitForExit();
        ASSERT_TRUE(status.has_value()) << "still running:\n" << p.Stdout();
        EXPECT_EQ(status->Describe(), "exit 255");
        const std::string out = p.Stdout();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = out.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << out;
        }
        EXPECT_NE(out.find(kConfigFailure, at == std::string::npos ? 0 : at), std::string::npos)
            << out;
        EXPECT_EQ(out.find("mosquitto_client_connect"), std::string::npos) << out;
        EXPECT_EQ(rtu.Slave(1).RequestCount(), 0u);
        EXPECT_EQ(CountOccurrences(root.Read(kLog).value_or(""), kConfigFailure), ++ended);
        EXPECT_EQ(p.Stderr().find("runtime error:"), std::string::npos) << p.Stderr();
        EXPECT_EQ(p.Stderr().find("ERROR: AddressSanitizer"), std::string::npos) << p.Stderr();
        ASSERT_TRUE(root.Write(c.file, *kept));
    }
    // The files restored: it starts and polls.
    Start(swandel);
    EXPECT_TRUE(WaitPolls(1));
}

}  // namespace
}  // namespace swandel
