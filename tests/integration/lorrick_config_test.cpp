// Lorrick given a configuration it cannot run with: a file of the four it
// reads that cannot be read, or a count its device table or a read request
// cannot hold. It ends start-up with status -1, the line of the file that
// failed and the configuration line (also in its log), before it touches the
// broker or a serial line.
#include <unistd.h>

#include "tests/integration/config_failure_check.h"
#include "tests/integration/lorrick_rig.h"

namespace lorrick {
namespace {

using namespace gwtest;

constexpr const char* kMqtt = "/root/LorrickComponent/etc/Config/LorrickMqttConfig.cfg";

TEST_F(LorrickRig, AConfigurationItCannotRunWithEndsStartUp) {
    using Case = ConfigFailureCase;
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
        ExpectConfigFailureEnds(root, "Lorrick", c, kLog, &ended);
    }
    // The shipped files restored: it starts.
    Start(lorrick);
}

}  // namespace
}  // namespace lorrick
