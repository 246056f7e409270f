#include "meter_poller/fixed_packet_config.h"

#include <cstdio>

#include "meter_poller/config_keys.h"

namespace gw::meter {

namespace {

void Str(const ConfigReader& file, const char* key, std::string& field, size_t max_chars,
         const char* label) {
    if (TextSetting(file, key, field, max_chars)) {
        std::printf(label, field.c_str());
    } else {
        std::printf("Fail to read parameter '%s'\n", key);
    }
}

void Int(const ConfigReader& file, const char* key, int32_t& field, const char* label) {
    if (file.Int(key, &field)) {
        std::printf(label, field);
    } else {
        std::printf("Fail to read parameter '%s'\n", key);
    }
}

}  // namespace

int ReadFixedPacketConfig(FixedPacketConfig& c, const std::string& path) {
    std::printf("In ReadGenericcfg pc8_FileName : %s\n", path.c_str());
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    Str(file, "OverallRecordstartmark", c.OverallRecordstartmark, 1,
        "psSendParams->FixedPacketConfig.OverallRecordstartmark = %s\n");
    Str(file, "OverallRecordendmark", c.OverallRecordendmark, 1,
        "psSendParams->FixedPacketConfig.OverallRecordendmark = %s\n");
    Str(file, "Registerstartmark", c.Individualregisterstartmark, 1,
        "psSendParams->FixedPacketConfig.Individualregisterstartmark = %s\n");
    Str(file, "Registerendmark", c.Individualregisterendmark, 1,
        "psSendParams->FixedPacketConfig.Individualregisterendmark = %s\n");
    Str(file, "InvalidDataCharacter", c.InvalidDataCharacter, 4,
        "psSendParams->FixedPacketConfig.InvalidDataCharacter = %s\n");
    Str(file, "FailureDataCharacter", c.FailureDataCharacter, 6,
        "psSendParams->FixedPacketConfig.FailureDataCharacter = %s\n");
    Int(file, "MaxNumberofRegisters", c.Maxnumberofregister,
        "psSendParams->FixedPacketConfig.Maxnumberofregister = %d\n");
    Int(file, "IMEINoEnable", c.IMEINoEnable,
        "psSendParams->FixedPacketConfig.IMEINoEnable = %d\n");
    Int(file, "SiteIDEnable", c.SiteIDEnable,
        "psSendParams->FixedPacketConfig.SiteIDEnable = %d\n");
    Int(file, "DeviceIDEnable", c.DeviceIDEnable,
        " psSendParams->FixedPacketConfig.DeviceIDEnable = %d\n");
    Int(file, "MultiblockEnable", c.MultiblockEnable, "MultiBlockEnable = %d\n");
    if (c.IMEINoEnable == 1)
        Str(file, "IMEINo", c.IMEINo, 51, "psSendParams->FixedPacketConfig.IMEINo = %s\n");
    if (c.SiteIDEnable == 1)
        Str(file, "SiteID", c.SiteID, 99, "psSendParams->FixedPacketConfig.SiteID = %s\n");
    if (c.DeviceIDEnable == 1)
        Str(file, "DeviceID", c.DeviceID, 99, "psSendParams->FixedPacketConfig.DeviceID = %s\n");
    Str(file, "BlockSeperatorCharacter", c.BlockSeperatorCharacter, 15,
        "BlockSeparatorCharacter = %s\n");
    Int(file, "DisableVendrik", c.DisableVendrik, "DisableVendrik = %d\n");
    Int(file, "EnableModbusAlarmPacketPublish", c.EnableModbusAlarmPacketPublish,
        "EnableAlarmPacketPublish = %d\n");
    if (c.DeviceIDEnable != 1) {
        std::printf(
            "Warning: DeviceIDEnable is not 1: the meter records carry no device id field\n");
    }
    return 0;
}

int ReadGenericFileConfig(FixedPacketConfig& c, const std::string& path) {
    std::printf("In ReadGenericcfg pc8_FileName : %s\n", path.c_str());
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    int32_t periodic = 0;
    if (file.Int("PeriodicTime", &periodic)) {
        c.ui32_PeriodicTime = static_cast<uint32_t>(periodic);
        std::printf("psSendParams->FixedPacketConfig.ui32_PeriodicTime = %d\n", periodic);
    } else {
        std::printf("Fail to read parameter '%s'\n", "PeriodicTime");
    }
    return 0;
}

}  // namespace gw::meter
