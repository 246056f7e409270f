// Lorrick given a configuration it cannot run with: a file of the four it
// reads that cannot be read, or a count its device table or a read request
// cannot hold. It ends start-up with status -1, the line of the file that
// failed and the configuration line (also in its log), before it touches the
// broker or a serial line.
#include <unistd.h>

#include "tests/integration/lorrick_rig.h"

namespace lorrick {
namespace {

using namespace gwtest;

constexpr const char* kMqtt = "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg";
constexpr const char* kConfigFailure =
    "******************* Error in reading Config: Returning from Main ***********************";

TEST_F(LorrickRig, AConfigurationItCannotRunWithEndsStartUp) {
    struct Case {
        const char* name;
        const char* file;
        const char* key;    // nullptr: the file is taken away
        const char* value;  // the key's new value
        // Printed in this order, before the configuration line.
        std::vector<std::string> lines;
    };
    const std::string devices_failed = "Failure in reading ReadEnergyMeterConfigs";
    const Case cases[] = {
        {"device file unreadable", kDevices, nullptr, nullptr, {devices_failed}},
        // The device table holds 100 devices.
        {"101 devices",
         kDevices,
         "NoOfDevices",
         "101",
         {"NoOfDevices = 101 is outside 0..100", devices_failed}},
        {"a negative device count",
         kDevices,
         "NoOfDevices",
         "-1",
         {"NoOfDevices = -1 is outside 0..100", devices_failed}},
        // A read request carries 1 to 125 registers.
        {"126 registers",
         kDevices,
         "NumberOfRegisters_1",
         "126",
         {"NumberOfRegisters_1 = 126 is outside 1..125", devices_failed}},
        {"no registers",
         kDevices,
         "NumberOfRegisters_1",
         "0",
         {"NumberOfRegisters_1 = 0 is outside 1..125", devices_failed}},
        {"MQTT file unreadable",
         kMqtt,
         nullptr,
         nullptr,
         {"Failure in reading ReadEnergyMeterMqttConfigs"}},
        {"FixedPacketConfig.cfg unreadable",
         board::kFixedPacketCfg,
         nullptr,
         nullptr,
         {"Failure in reading FixedPacketConfig"}},
        {"DataSourcesConfig.cfg unreadable",
         board::kDataSourcesCfg,
         nullptr,
         nullptr,
         {"Failure in reading ReadSourceConfig"}},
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
        ASSERT_TRUE(p.Start("Lorrick"));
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
        EXPECT_EQ(CountOccurrences(root.Read(kLog).value_or(""), kConfigFailure), ++ended);
        EXPECT_EQ(p.Stderr().find("runtime error:"), std::string::npos) << p.Stderr();
        EXPECT_EQ(p.Stderr().find("ERROR: AddressSanitizer"), std::string::npos) << p.Stderr();
        ASSERT_TRUE(root.Write(c.file, *kept));
    }
    // The shipped files restored: it starts.
    Start(lorrick);
}

}  // namespace
}  // namespace lorrick
