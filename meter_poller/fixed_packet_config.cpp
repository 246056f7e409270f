/*
 * Loads the record settings and the polling period from two settings files into a
 * FixedPacketConfig. One table gives for each key its target member, length limit and print line;
 * ReadFixedPacketConfig walks it in order, handing texts to Str and integers to Int. The order
 * matters, because an identifier is read only if its switch, stored by an earlier row, is 1. A key
 * that cannot be read prints a message and the load goes on; only a file that fails to load gives
 * -1.
 */
#include "meter_poller/fixed_packet_config.h"

#include <cstdio>

#include "meter_poller/config_keys.h"

namespace gw::meter {

namespace {

// The label is itself the printf format, so a text row's label must hold exactly one %s and no
// other conversion.
void Str(const ConfigReader& file, const char* key, std::string& field, size_t max_chars,
         const char* label) {
    if (TextSetting(file, key, field, max_chars)) {
        std::printf(label, field.c_str());
    } else {
        std::printf("Fail to read parameter '%s'\n", key);
    }
}

// As with Str, the label is the format, here with exactly one %d.
void Int(const ConfigReader& file, const char* key, int32_t& field, const char* label) {
    if (file.Int(key, &field)) {
        std::printf(label, field);
    } else {
        std::printf("Fail to read parameter '%s'\n", key);
    }
}

// One key of FixedPacketConfig.cfg: a text cut to `max_chars`, or an integer,
// with the line printed for the value read. A key with `only_when` is read
// only while that switch, read before it, is 1.
struct Setting {
    const char* key;
    // Exactly one of text and number is set in a row. The reading loop tests text first and takes
    // number when text is null, so a row with neither would dereference a null member pointer.
    std::string FixedPacketConfig::*text;
    int32_t FixedPacketConfig::*number;
    size_t max_chars;
    const char* label;
    // Null for a key that is read unconditionally.
    int32_t FixedPacketConfig::*only_when;
};

constexpr Setting Text(const char* key, std::string FixedPacketConfig::*field, size_t max_chars,
                       const char* label, int32_t FixedPacketConfig::*only_when = nullptr) {
    return {key, field, nullptr, max_chars, label, only_when};
}

// The length limit is 0 here because integer rows never use it, and integer rows cannot depend on
// a switch.
constexpr Setting Number(const char* key, int32_t FixedPacketConfig::*field, const char* label) {
    return {key, nullptr, field, 0, label, nullptr};
}

using F = FixedPacketConfig;

// In the order the poller reads and prints them.
constexpr Setting kSettings[] = {
    Text("OverallRecordstartmark", &F::OverallRecordstartmark, 1,
         "psSendParams->FixedPacketConfig.OverallRecordstartmark = %s\n"),
    Text("OverallRecordendmark", &F::OverallRecordendmark, 1,
         "psSendParams->FixedPacketConfig.OverallRecordendmark = %s\n"),
    Text("Registerstartmark", &F::Individualregisterstartmark, 1,
         "psSendParams->FixedPacketConfig.Individualregisterstartmark = %s\n"),
    Text("Registerendmark", &F::Individualregisterendmark, 1,
         "psSendParams->FixedPacketConfig.Individualregisterendmark = %s\n"),
    Text("InvalidDataCharacter", &F::InvalidDataCharacter, 4,
         "psSendParams->FixedPacketConfig.InvalidDataCharacter = %s\n"),
    Text("FailureDataCharacter", &F::FailureDataCharacter, 6,
         "psSendParams->FixedPacketConfig.FailureDataCharacter = %s\n"),
    Number("MaxNumberofRegisters", &F::Maxnumberofregister,
           "psSendParams->FixedPacketConfig.Maxnumberofregister = %d\n"),
    Number("IMEINoEnable", &F::IMEINoEnable, "psSendParams->FixedPacketConfig.IMEINoEnable = %d\n"),
    Number("SiteIDEnable", &F::SiteIDEnable, "psSendParams->FixedPacketConfig.SiteIDEnable = %d\n"),
    Number("DeviceIDEnable", &F::DeviceIDEnable,
           " psSendParams->FixedPacketConfig.DeviceIDEnable = %d\n"),
    Number("MultiblockEnable", &F::MultiblockEnable, "MultiBlockEnable = %d\n"),
    Text("IMEINo", &F::IMEINo, 51, "psSendParams->FixedPacketConfig.IMEINo = %s\n",
         &F::IMEINoEnable),
    Text("SiteID", &F::SiteID, 99, "psSendParams->FixedPacketConfig.SiteID = %s\n",
         &F::SiteIDEnable),
    Text("DeviceID", &F::DeviceID, 99, "psSendParams->FixedPacketConfig.DeviceID = %s\n",
         &F::DeviceIDEnable),
    Text("BlockSeperatorCharacter", &F::BlockSeperatorCharacter, 15,
         "BlockSeparatorCharacter = %s\n"),
    Number("DisableVendrik", &F::DisableVendrik, "DisableVendrik = %d\n"),
    Number("EnableModbusAlarmPacketPublish", &F::EnableModbusAlarmPacketPublish,
           "EnableAlarmPacketPublish = %d\n"),
};

}  // namespace

int ReadFixedPacketConfig(FixedPacketConfig& c, const std::string& path) {
    std::printf("In ReadGenericcfg pc8_FileName : %s\n", path.c_str());
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    // Rows run top to bottom, so a switch must stay above the rows that name it in only_when;
    // otherwise the test would see the value from before this load.
    for (const Setting& setting : kSettings) {
        // Only 1 counts as on: with SiteIDEnable 0 or 2 the SiteID row is skipped without a
        // message, and the member keeps what it held before the call.
        if (setting.only_when != nullptr && c.*setting.only_when != 1)
            continue;
        if (setting.text != nullptr)
            Str(file, setting.key, c.*setting.text, setting.max_chars, setting.label);
        else
            Int(file, setting.key, c.*setting.number, setting.label);
    }
    // This only warns and the load still succeeds; BuildMeterRecord makes the same test for 1 and
    // leaves the field out.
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
    // The reader fills a signed integer while the member is unsigned, so the value passes through
    // a local. If the key cannot be read, the member keeps its earlier value and the result is
    // still 0.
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
