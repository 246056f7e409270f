/*
 * Turns integer settings from configuration files into the token positions, counts and enable
 * flags kept in RecordTokenIndexes and JsonConfig, printing what it stores. The readers return -1
 * when their file does not load. An absent key is reported and leaves its target at the earlier
 * value with 0 still returned, except for NoOfSources, which is required. InputCount links counts
 * and flags: it bounds the flag keys that are looked up, so the digital count has to be read
 * before the digital flags, while the analog reader takes both from one loaded file.
 */
#include "forwarding/shared_config.h"

#include <cstdio>

#include "common/config_reader.h"

namespace gw::fwd {

namespace {

void Missing(const char* key) {
    printf("No '%s' setting in configuration file\n", key);
}

// The two keys are looked up independently, so an absent one does not keep the other from being
// stored. Values keep their low 16 bits: 65537 is stored as 1.
int ReadIndexPair(uint16_t* number, uint16_t* time, const std::string& path, const char* number_key,
                  const char* time_key, const char* number_name, const char* time_name) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    int32_t value = 0;
    if (file.Int(number_key, &value)) {
        *number = static_cast<uint16_t>(value);
        printf("%s = %d\n", number_name, *number);
    } else {
        Missing(number_key);
    }
    if (file.Int(time_key, &value)) {
        *time = static_cast<uint16_t>(value);
        printf("%s = %d\n", time_name, *time);
    } else {
        Missing(time_key);
    }
    return 0;
}

// Reads the flags <prefix><n>Enable for n = 1 to `count` (at most the ten
// table entries) as their low 8 bits.
void ReadEnableFlags(const ConfigReader& file, JsonSourceConfig& layout, const char* prefix,
                     const char* record_name, const char* layout_name, const char* member) {
    // The cut below applies to this local copy. layout.InputCount keeps the configured number, so
    // code that walks InputEnable by it needs its own bound.
    size_t count = layout.InputCount;
    if (count > kMaxInputs) {
        printf("%s inputs configured; only the first %zu are used\n", std::to_string(count).c_str(),
               kMaxInputs);
        count = kMaxInputs;
    }
    for (size_t n = 1; n <= count; ++n) {
        // Key numbers start at 1 and table entries at 0: with the prefix AInput, AInput1Enable
        // fills InputEnable[0].
        std::string key = std::string(prefix) + std::to_string(n) + "Enable";
        int32_t value = 0;
        if (file.Int(key, &value)) {
            // The mask turns 256 into 0 and 257 into 1, while -1 becomes 255.
            layout.InputEnable[n - 1] = static_cast<uint16_t>(value & 0xFF);
            printf("%s.JsonConfig.%s.%s[%zu] = %d\n", record_name, layout_name, member, n - 1,
                   layout.InputEnable[n - 1]);
        } else {
            Missing(key.c_str());
        }
    }
}

// A caller that passes `file_out` keeps the loaded file and can read further keys without opening
// it again; otherwise the reader lives for this call alone.
int ReadCount(JsonSourceConfig& layout, const std::string& path, const char* key,
              const char* record_name, const char* layout_name, const char* member,
              ConfigReader* file_out = nullptr) {
    ConfigReader local;
    ConfigReader& file = file_out != nullptr ? *file_out : local;
    if (!file.Load(path)) {
        return -1;
    }
    int32_t value = 0;
    if (file.Int(key, &value)) {
        layout.InputCount = static_cast<uint16_t>(value);
        printf("%s.JsonConfig.%s.%s : %d\n", record_name, layout_name, member, layout.InputCount);
    } else {
        Missing(key);
    }
    return 0;
}

}  // namespace

int ReadDBCtrlConfig(RecordTokenIndexes& indexes, const std::string& path, const char* number_name,
                     const char* time_name) {
    return ReadIndexPair(&indexes.ui16_HTTPRecordIndex, &indexes.ui16_EmeterTimeStampIndex, path,
                         "EMeterRS485RecordNumberIndex", "EMeterRS485RecordTimeStampIndex",
                         number_name, time_name);
}

int ReadDBCtrlConfigRS232(RecordTokenIndexes& indexes, const std::string& path,
                          const char* number_name, const char* time_name) {
    return ReadIndexPair(
        &indexes.ui16_HTTPRecordIndexRS232, &indexes.ui16_EmeterTimeStampIndexRS232, path,
        "EMeterRS232RecordNumberIndex", "EMeterRS232RecordTimeStampIndex", number_name, time_name);
}

int ReadDataSourcesConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    int32_t value = 0;
    // Tested before the assignment, so a failed lookup leaves ui32_NoOfSources as it was.
    if (!file.Int("NoOfSources", &value)) {
        printf("No '%s' setting in %s file\n", "NoOfSources", path.c_str());
        return -1;
    }
    config.ui32_NoOfSources = static_cast<uint32_t>(value);
    printf("%s.JsonConfig.ui32_NoOfSources : %d\n", record_name, value);
    return 0;
}

int ReadAInputConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    ConfigReader file;
    int rc = ReadCount(config.JsonConfigAIO, path, "NoOfAInput", record_name, "JsonConfigAIO",
                       "ui16_NoofAInput", &file);
    // Nonzero means the file did not load, so there are no flags to read. An absent NoOfAInput
    // still gives 0, and the flags are then read for the count already in InputCount.
    if (rc != 0) {
        return rc;
    }
    ReadEnableFlags(file, config.JsonConfigAIO, "AInput", record_name, "JsonConfigAIO",
                    "ui16_AInputEnable");
    return 0;
}

int ReadDInputParametersConfig(JsonConfig& config, const std::string& path,
                               const char* record_name) {
    return ReadCount(config.JsonConfigDIO, path, "NoOfDInput", record_name, "JsonConfigDIO",
                     "ui16_NoofDInput");
}

int ReadDInputConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    // InputCount comes from an earlier ReadDInputParametersConfig call on the same `config`; while
    // it is 0, no flag is looked up or changed.
    ReadEnableFlags(file, config.JsonConfigDIO, "DInput", record_name, "JsonConfigDIO",
                    "ui16_DInputEnable");
    return 0;
}

int ReadRTDInputConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    return ReadCount(config.JsonConfigRTD, path, "NoOfTemperatureSensors", record_name,
                     "JsonConfigRTD", "ui16_NoofRTDInput");
}

int ReadSNMPInputConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    return ReadCount(config.JsonConfigSNMP, path, "NoofSNMPDevices", record_name, "JsonConfigSNMP",
                     "ui16_NoofSNMPInput");
}

}  // namespace gw::fwd
