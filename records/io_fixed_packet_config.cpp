/*
 * Fills an IoFixedPacketConfig from a configuration file and prints the settings as they are read.
 * Only a null config or a file that does not load makes the result -1; a key that cannot be read
 * is reported on standard output and the reading goes on, so 0 does not mean that all settings
 * were found. The IMEI number, site id and device id come after their enable settings, which
 * decide whether they are looked up at all.
 */
#include "records/io_fixed_packet_config.h"

#include <cstdio>
#include <string>

#include "common/config_reader.h"

namespace gw::records {

namespace {

void Missing(const char* key) {
    std::printf("Fail to read parameter '%s'\n", key);
}

void Text(const gw::ConfigReader& reader, const char* key, std::string* field, size_t max_chars) {
    if (reader.String(key, field, max_chars)) {
        std::printf("FixedPacketConfig.%s = %s\n", key, field->c_str());
    } else {
        Missing(key);
    }
}

void Number(const gw::ConfigReader& reader, const char* key, int32_t* field) {
    if (reader.Int(key, field)) {
        std::printf("FixedPacketConfig.%s = %d\n", key, *field);
    } else {
        Missing(key);
    }
}

}  // namespace

int ReadFixedPacketConfig(IoFixedPacketConfig* config, const std::string& path) {
    std::printf("In ReadGenericcfg pc8_FileName : %s\n", path.c_str());
    gw::ConfigReader reader;
    // The null test comes first, so the file is not loaded when there is nowhere to put the
    // settings.
    if (config == nullptr || !reader.Load(path)) {
        return -1;
    }
    Text(reader, "OverallRecordstartmark", &config->OverallRecordstartmark, 1);
    Text(reader, "OverallRecordendmark", &config->OverallRecordendmark, 1);
    Text(reader, "Registerstartmark", &config->Registerstartmark, 1);
    Text(reader, "Registerendmark", &config->Registerendmark, 1);
    Text(reader, "InvalidDataCharacter", &config->InvalidDataCharacter, 4);
    Text(reader, "FailureDataCharacter", &config->FailureDataCharacter, 6);
    Number(reader, "MaxNumberofRegisters", &config->Maxnumberofregister);
    Number(reader, "IMEINoEnable", &config->IMEINoEnable);
    Number(reader, "SiteIDEnable", &config->SiteIDEnable);
    Number(reader, "DeviceIDEnable", &config->DeviceIDEnable);
    // Only exactly 1 turns a text on; with 0, 2 or another number its key is not looked up and no
    // failure line is printed for it.
    if (config->IMEINoEnable == 1) {
        // A text, as the collector and the meter poller read it; an integer
        // setting (an older file) is taken by its digits. An IMEI has 15
        // digits, more than a 32-bit number holds.
        int32_t number = 0;
        if (reader.String("IMEINo", &config->IMEINo, 51)) {
            std::printf("FixedPacketConfig.IMEINo = %s\n", config->IMEINo.c_str());
        } else if (reader.Int("IMEINo", &number)) {
            config->IMEINo = std::to_string(number);
            std::printf("FixedPacketConfig.IMEINo = %s\n", config->IMEINo.c_str());
        } else {
            Missing("IMEINo");
        }
    }
    if (config->SiteIDEnable == 1) {
        Text(reader, "SiteID", &config->SiteID, 99);
    }
    if (config->DeviceIDEnable == 1) {
        Text(reader, "DeviceID", &config->DeviceID, 99);
    }
    return 0;
}

}  // namespace gw::records
