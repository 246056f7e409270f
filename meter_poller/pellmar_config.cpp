/*
 * Loads the poller's settings into one SendParams and decides whether the daemon may start.
 * ReadPellmarConfigs runs the readers in a fixed order and stops at the first failure, which
 * Unusable reports and turns into -1. Once the files are in, it prints warnings for settings that
 * are doubtful but do not prevent the start. MainLoopPauseMs is used later, on each turn of the
 * main loop.
 */
#include "meter_poller/pellmar_config.h"

#include <algorithm>
#include <cstdio>

#include "common/root_path.h"
#include "meter_poller/config_keys.h"
#include "meter_poller/device_config.h"

namespace gw::meter {

const char* const kPellmarMqttConfigPath =
    "/root/PellmarComponent/etc/Config/PellmarMqttConfig.cfg";
const char* const kGenericFilePath = "/root/PellmarComponent/etc/Config/GenericFile.cfg";

// Fails only when the file cannot be loaded; a key that cannot be read is printed and the return
// is still 0, so the daemon starts regardless.
int ReadSourceConfig(SendParams& params, const std::string& path) {
    std::printf("In ReadGenericcfg pc8_FileName : %s\n", path.c_str());
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    SourceConfig& s = params.SourceConfig;
    struct {
        const char* key;
        int32_t* field;
    } keys[] = {
        {"EMeterRS485Line1DataSourceEnable", &s.EMeterRS485Line1DataSourceEnable},
        {"EMeterRS485Line1DataSourcePerPublishInterval",
         &s.EMeterRS485Line1DataSourcePerPublishInterval},
        {"SleepIntervalbetweensuccessiveEnergyMetersInMilliSec",
         &s.SleepIntervalbetweensuccessiveEnergyMetersInMilliSec},
    };
    for (const auto& k : keys) {
        if (file.Int(k.key, k.field)) {
            std::printf("psSendParams->SourceConfig.%s = %d\n", k.key, *k.field);
        } else {
            std::printf("Fail to read parameter '%s'\n", k.key);
        }
    }
    return 0;
}

namespace {

// The collector keeps at most 1999 characters of a meter record after its
// first field: a meter whose blocks can give more is named at start-up.
void WarnLongRecords(const SendParams& params) {
    const FixedPacketConfig& fp = params.FixedPacketConfig;
    // One value takes at least 4 characters, or the length of the failure text if that is longer,
    // plus 1: a failure text of 6 gives 7.
    const size_t value_width = std::max<size_t>(4, fp.FailureDataCharacter.size()) + 1;
    for (int line = 0; line < kLines; ++line) {
        const RS485PortConfig& port = params.RS485PortConfig[line];
        for (int32_t m = 0; m < port.i32_NumberOfMeters; ++m) {
            const MeterConfig& meter = port.Meters[m];
            size_t worst =
                160 + fp.DeviceID.size() + meter.i8_Model.size() + meter.i8_ModbusCommIP.size();
            // Blocks of 125 registers with a 1-character separator and a width of 5 add 24 + 1 +
            // 625 = 650 each: three of them and the fixed 160 make 2110, so the meter is named. A
            // negative register count is taken as 0, since the cast to size_t would turn it into a
            // huge number.
            for (int32_t b = 0; b < meter.NumOfBlocks; ++b) {
                worst +=
                    24 + fp.BlockSeperatorCharacter.size() +
                    static_cast<size_t>(std::max(0, meter.i32_NumberOfRegisters[b])) * value_width;
            }
            if (worst > 1999) {
                std::printf(
                    "Warning: meter %d of line %d can give a record of about %zu characters; the "
                    "collector keeps 1999\n",
                    m + 1, line + 1, worst);
            }
        }
    }
}

}  // namespace

namespace {

// The poller does not start without one of its files: the line names the
// file and where it was looked for (below GATEWAY_ROOT or the board's path).
int Unusable(const char* failure, const char* board_path) {
    // Several files share a failure text, so the line built next is what tells them apart.
    std::puts(failure);
    const std::string line =
        std::string("Pellmar1: cannot use ") + WhereLooked(board_path) + "; not starting";
    std::puts(line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    return -1;
}

}  // namespace

int ReadPellmarConfigs(SendParams& params) {
    // The alarm settings come from the same file as the meters; || skips them when the meter read
    // has already failed.
    if (ReadEnergyMeterConfigs(params, RootPath(kRS485DeviceConfigPath)) != 0 ||
        ReadEnergyMeterAlarmConfigs(params, RootPath(kRS485DeviceConfigPath)) != 0) {
        return Unusable("Failure in reading ReadEnergyMeterConfigs", kRS485DeviceConfigPath);
    }
    if (ReadEnergyMeterConfigs2(params, RootPath(kRS485DeviceConfig2Path)) != 0) {
        return Unusable("Failure in reading ReadEnergyMeterConfigs", kRS485DeviceConfig2Path);
    }
    if (ReadMqttTopicsConfig(params.MqttTopics, RootPath(kPellmarMqttConfigPath)) != 0) {
        return Unusable("Failure in reading ReadEnergyMeterMqttConfigs", kPellmarMqttConfigPath);
    }
    if (ReadFixedPacketConfig(params.FixedPacketConfig, RootPath(kFixedPacketConfigPath)) != 0) {
        return Unusable("Failure in reading FixedPacketConfig", kFixedPacketConfigPath);
    }
    if (ReadGenericFileConfig(params.FixedPacketConfig, RootPath(kGenericFilePath)) != 0) {
        return Unusable("Failure in reading GenericFileConfig", kGenericFilePath);
    }
    if (ReadSourceConfig(params, RootPath(kDataSourcesConfigPath)) != 0) {
        return Unusable("Failure in reading ReadEnergyMeterConfigs", kDataSourcesConfigPath);
    }
    const FixedPacketConfig& fp = params.FixedPacketConfig;
    if (fp.DisableVendrik != 0 && fp.DisableVendrik != 1) {
        std::printf("Warning: DisableVendrik = %d is neither 0 nor 1\n", fp.DisableVendrik);
    }
    // Uses the meters of both lines and the packet settings, so it has to follow their readers.
    WarnLongRecords(params);
    if (params.MqttTopics.i32_MainLoopWaitIntervalInMilliSec <= 0) {
        std::printf(
            "Warning: MainLoopWaitIntervalInMilliSeconds is not set above 0 in %s: the main loop "
            "pauses %d ms\n",
            WhereLooked(kPellmarMqttConfigPath).c_str(), kMainLoopWaitFloorMs);
    }
    return 0;
}

// Only 0 and below are replaced: 20 stays 20, while 0 or -5 gives 100. Without the test a negative
// value would become a very long unsigned pause.
uint32_t MainLoopPauseMs(int32_t configured) {
    return configured > 0 ? static_cast<uint32_t>(configured)
                          : static_cast<uint32_t>(kMainLoopWaitFloorMs);
}

}  // namespace gw::meter
