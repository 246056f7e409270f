/*
 * Loads the settings that shape the JSON documents from configuration files into a JsonConfig. One
 * reader fills the format switches; two others fill the JSON keys and the ordered field list of a
 * single source. ReadJsonParameters and ReadJsonParametersIndex run those two over the numbered
 * source positions, so ui32_NoOfSources has to be set before them. The key reader also needs the
 * layout's InputCount beforehand, since it decides how many value keys are looked up.
 */
#include "forwarding/json_config.h"

#include <cstdio>
#include <string>

#include "common/config_reader.h"
#include "forwarding/shared_utilities.h"

namespace gw::fwd {

namespace {

// Key returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmpty;

// The list starts with three common names, then the source's own fields, then the numbered custom
// names. For AIO with a custom count of 5 that makes 3 + 3 + 5 + 5 = 16 names, the last being
// AIOCustomParam5.
std::vector<std::string> Settings(std::initializer_list<const char*> fields, const char* custom,
                                  int custom_count) {
    std::vector<std::string> settings = {"SiteID", "ReadTimeStamp", "EpochTimeStamp"};
    for (const char* field : fields) {
        settings.emplace_back(field);
    }
    for (int n = 1; n <= custom_count; ++n) {
        settings.push_back(std::string(custom) + "Customfield" + std::to_string(n));
    }
    // A second loop keeps the CustomParam names behind the whole Customfield group:
    // AIOCustomfield5 is followed by AIOCustomParam1.
    for (int n = 1; n <= custom_count; ++n) {
        settings.push_back(std::string(custom) + "CustomParam" + std::to_string(n));
    }
    return settings;
}

// "AIO" for the names of the layout (JsonConfigAIO) and its list
// (QuenbyAIOJsonConfig).
const char* LayoutTag(Source source) {
    // The temperature layout is the member JsonConfigRTD, so its tag is set here instead of coming
    // from SourceName.
    return source == Source::kTemperature ? "RTD" : SourceName(source);
}

// Cuts a trailing "Config" off the record name: "QuenbyConfig" gives "Quenby", and a name without
// that ending comes back unchanged.
std::string ListPrefix(const char* record_name) {
    std::string prefix = record_name;
    const std::string suffix = "Config";
    // The size test comes first because the subtraction after it would wrap around for a shorter
    // name. A name that is just "Config" is kept whole.
    if (prefix.size() > suffix.size() &&
        prefix.compare(prefix.size() - suffix.size(), suffix.size(), suffix) == 0) {
        prefix.resize(prefix.size() - suffix.size());
    }
    return prefix;
}

}  // namespace

// Uses find, since operator[] would insert an entry and cannot be called on a const map. The
// returned reference is into the map and lasts as long as that entry.
const std::string& JsonSourceConfig::Key(const std::string& setting) const {
    auto it = Keys.find(setting);
    return it == Keys.end() ? kEmpty : it->second;
}

JsonSourceConfig& JsonConfig::Layout(Source source) {
    // Casting const away is allowed because this overload runs only on a non-const object; it
    // keeps the choice of layout in one switch.
    return const_cast<JsonSourceConfig&>(static_cast<const JsonConfig*>(this)->Layout(source));
}

const JsonSourceConfig& JsonConfig::Layout(Source source) const {
    switch (source) {
        case Source::kAIO:
            return JsonConfigAIO;
        case Source::kDIO:
            return JsonConfigDIO;
        case Source::kTemperature:
            return JsonConfigRTD;
        case Source::kRS485:
            return JsonConfigRS485;
        case Source::kRS232:
            return JsonConfigRS232;
        case Source::kSNMP:
            return JsonConfigSNMP;
    }
    // A value that matches no case falls back to the AIO layout, as KeySettings falls back to the
    // AIO names; the two must agree.
    return JsonConfigAIO;
}

const std::vector<std::string>& KeySettings(Source source) {
    // The lists are built once, on the first call, and live until the program ends, so callers may
    // keep the returned reference.
    static const std::vector<std::string> aio =
        Settings({"AIRecordNumber", "AIRequestId", "AIRecordType"}, "AIO", 5);
    static const std::vector<std::string> dio =
        Settings({"DIRecordNumber", "DIRequestId", "DIRecordType"}, "DIO", 5);
    static const std::vector<std::string> rtd =
        Settings({"TemperatureRecordNumber", "TemperatureRequestId", "TemperatureRecordType"},
                 "Temperature", 5);
    // RS485 is the one source with ten custom fields and ten parameters: 3 + 19 + 10 + 10 = 42
    // names.
    static const std::vector<std::string> rs485 = Settings(
        {"EMeterRS485RecordNumber", "EMeterRS485RequestId", "EMeterRS485InterfaceId",
         "EMeterRS485CommIP", "EMeterRS485MeterID", "EMeterRS485MeterModel", "EMeterRS485SlaveID",
         "FunctionCodeUsed", "EMeterRS485ResponseCode", "StartingRS485RegisterAddress",
         "NoOfRegisters", "EMeterREG2", "AlarmStatus", "EventStatus", "NetworkOperator",
         "NetworkMode", "signalstrength", "imei", "RecordType"},
        "RS485", 10);
    static const std::vector<std::string> rs232 =
        Settings({"EMeterRS232RecordNumber", "EMeterRS232RequestId", "EMeterRS232InterfaceId",
                  "EMeterRS232MeterID", "EMeterRS232MeterModel", "EMeterRS232SlaveID",
                  "FunctionCodeUsed", "EMeterRS232ResponseCode", "StartingRS232RegisterAddress",
                  "NoOfRegisters", "RS232EMeterREG2"},
                 "RS232", 5);
    static const std::vector<std::string> snmp =
        Settings({"SNMPRecordNumber", "SNMPRequestId", "SNMPDeviceIPAddress",
                  "SNMPDevicePortNumber", "SNMPInterfaceId", "SNMPDeviceType", "SNMPDeviceName",
                  "SNMPDeviceResponseCode", "SNMPData"},
                 "SNMP", 5);
    switch (source) {
        case Source::kAIO:
            return aio;
        case Source::kDIO:
            return dio;
        case Source::kTemperature:
            return rtd;
        case Source::kRS485:
            return rs485;
        case Source::kRS232:
            return rs232;
        case Source::kSNMP:
            return snmp;
    }
    return aio;
}

const char* ValuePrefix(Source source) {
    switch (source) {
        case Source::kAIO:
            return "AIValues";
        case Source::kDIO:
            return "DIValues";
        case Source::kTemperature:
            return "TemperatureValues";
        // The empty prefix makes ReadSourceKeyFile skip the value keys.
        default:
            return "";
    }
}

// Each value is stored as soon as it is read, so a failure does not undo earlier ones: with
// MultiblockEnable missing, the result is -1 but the three switches before it already hold the
// file's values.
int ReadFixedPacketConfig(JsonConfig& config, const std::string& path, const char* record_name) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    auto required_missing = [&](const char* key) {
        printf("No '%s' setting in %s file\n", key, path.c_str());
        return -1;
    };
    int32_t number = 0;
    std::string text;
    if (!file.Int("EnableJSON", &number)) {
        return required_missing("EnableJSON");
    }
    config.ui32_DataFormatToSend = static_cast<uint32_t>(number);
    printf("%s.JsonConfig.ui32_DataFormatToSend : %d\n", record_name, number);
    if (!file.Int("EnableNewLineCharacter", &number)) {
        return required_missing("EnableNewLineCharacter");
    }
    config.ui32_EnableNewLineCharacter = static_cast<uint32_t>(number);
    printf("%s.JsonConfig.ui32_EnableNewLineCharacter : %d\n", record_name, number);
    // Only the first character separates blocks; the board keeps three.
    if (!file.String("BlockSeperatorCharacter", &text, 3)) {
        return required_missing("BlockSeperatorCharacter");
    }
    config.BlockSeparatorCharacter = text;
    printf("%s.JsonConfig.BlockSeparatorCharacter : %s\n", record_name,
           config.BlockSeparatorCharacter.c_str());
    if (!file.Int("MultiblockEnable", &number)) {
        return required_missing("MultiblockEnable");
    }
    config.MultiBlockEnable = number;
    printf("%s.JsonConfig.MultiBlockEnable : %d\n", record_name, number);

    // A missing optional key leaves the member as it was, so defaults have to be in place before
    // the call.
    auto optional_text = [&](const char* key, std::string* member) {
        if (file.String(key, &text, 99)) {
            *member = text;
            printf("%s.JsonConfig.%s = %s\n", record_name, key, member->c_str());
        } else {
            printf("No '%s' setting in configuration file\n", key);
        }
    };
    optional_text("BoolTrue", &config.BoolTrue);
    optional_text("BoolFalse", &config.BoolFalse);
    if (file.Int("EnableCustomChar", &number)) {
        config.i8_EnableCustomChar = number;
        printf("i8_EnableCustomChar = %d\n", number);
    } else {
        printf("No '%s' setting in configuration file\n", "EnableCustomChar");
    }
    optional_text("StartMark", &config.StartMark);
    optional_text("EndMark", &config.EndMark);
    return 0;
}

int ReadSourceKeyFile(JsonSourceConfig& layout, Source source, const std::string& path) {
    ConfigReader file;
    if (!file.Load(path)) {
        return -1;
    }
    // A missing setting overwrites the key with "NA", so reading a second file leaves no key of
    // the first behind.
    auto read_key = [&](const std::string& setting, std::string* key) {
        std::string text;
        if (file.String(setting, &text, kJsonKeyMax)) {
            *key = text;
            printf("value at setting in %s in %s file=%s\n", setting.c_str(), path.c_str(),
                   key->c_str());
        } else {
            printf("No '%s' setting in %s file\n", setting.c_str(), path.c_str());
            *key = "NA";
        }
    };
    for (const std::string& setting : KeySettings(source)) {
        // operator[] creates the entry when it is absent, so after a successful load each name of
        // KeySettings has one.
        read_key(setting, &layout.Keys[setting]);
    }
    const std::string prefix = ValuePrefix(source);
    if (!prefix.empty()) {
        // ValueKeys has kMaxInputs slots: an InputCount of 12 reads keys 1 to 10, and 0 reads
        // none.
        size_t count = layout.InputCount < kMaxInputs ? layout.InputCount : kMaxInputs;
        for (size_t n = 1; n <= count; ++n) {
            // Names count from 1 and slots from 0, so AIValues1 lands in slot 0.
            read_key(prefix + std::to_string(n), &layout.ValueKeys[n - 1]);
        }
    }
    return 0;
}

size_t ReadSourceIndexFile(JsonSourceConfig& layout, Source source, const std::string& path,
                           size_t max_entries, const char* record_name) {
    std::vector<std::string> entries;
    int count = ParseContentFromConfigFile(&entries, path, max_entries);
    printf("number of name value pair = %d\n", count);
    // Cleared before the count is checked, so a failed or empty read cannot leave the previous
    // list in use.
    layout.FieldList.clear();
    if (count > 0) {
        layout.FieldList = entries;
    }
    const std::string list_prefix = ListPrefix(record_name);
    const char* tag = LayoutTag(source);
    for (size_t k = 0; k < layout.FieldList.size(); ++k) {
        // For temperature and "QuenbyConfig" the line begins
        // QuenbyConfig.JsonConfig.JsonConfigRTD.QuenbyRTDJsonConfig[0].
        printf("%s.JsonConfig.JsonConfig%s.%s%sJsonConfig[%zu]: %s\n", record_name, tag,
               list_prefix.c_str(), tag, k, layout.FieldList[k].c_str());
    }
    printf("%s.JsonConfig.JsonConfig%s.ui32_%sJsonParametersCount = %zu\n", record_name, tag, tag,
           layout.FieldList.size());
    return layout.FieldList.size();
}

namespace {
// The HTTP forwarder's source positions 1 to 6.
const Source kPositions[] = {Source::kAIO,   Source::kDIO,   Source::kTemperature,
                             Source::kRS485, Source::kRS232, Source::kSNMP};
}  // namespace

int ReadJsonParameters(JsonConfig& config, const std::string& /*custom*/, const std::string& aio,
                       const std::string& dio, const std::string& rtd, const std::string& rs485,
                       const std::string& rs232, const std::string& snmp) {
    // Must stay in the order of kPositions, because both arrays are indexed with position - 1.
    const std::string* files[] = {&aio, &dio, &rtd, &rs485, &rs232, &snmp};
    // Position 0 counts as a source but has no file here, hence the strict comparison: 7 sources
    // read all six files, 3 read AIO and DIO, and 0 or 1 read none.
    for (uint32_t position = 1; position < config.ui32_NoOfSources && position <= 6; ++position) {
        Source source = kPositions[position - 1];
        if (ReadSourceKeyFile(config.Layout(source), source, *files[position - 1]) != 0) {
            // Layouts of earlier positions keep what was read; later ones are not touched.
            return -1;
        }
    }
    return 0;
}

// The file arguments come in another order than in ReadJsonParameters. All are strings, so the
// compiler does not notice a swapped pair.
void ReadJsonParametersIndex(JsonConfig& config, const std::string& /*custom*/,
                             const std::string& rs485, const std::string& dio,
                             const std::string& aio, const std::string& rs232,
                             const std::string& rtd, const std::string& snmp) {
    // Puts the arguments back into position order to match kPositions.
    const std::string* files[] = {&aio, &dio, &rtd, &rs485, &rs232, &snmp};
    for (uint32_t position = 1; position < config.ui32_NoOfSources && position <= 6; ++position) {
        Source source = kPositions[position - 1];
        // The returned count is not needed: an unreadable index file gives an empty list and the
        // remaining positions are still read.
        ReadSourceIndexFile(config.Layout(source), source, *files[position - 1]);
    }
}

}  // namespace gw::fwd
