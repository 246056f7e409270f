/*
 * Fills the globals the forwarder runs on: the two broker records, the generic settings, the
 * OstrelConfig record and four record token positions. InitGlobals clears part of them, then
 * ReadConfigFiles reads the forwarder's own files, the token positions and the shared source
 * settings, and ends with the JSON key and index files, whose loops are bounded by the number of
 * sources held in OstrelConfig. Only the forwarder's own files count towards the result; other
 * failures leave it unchanged. WarnAboutConfiguration checks the finished globals afterwards and
 * reports gaps without altering anything.
 */
#include "mqtt_forwarder/ostrel_config.h"

#include <cstdio>

#include "common/config_reader.h"
#include "common/root_path.h"
#include "common/trace.h"
#include "forwarding/shared_config.h"
#include "forwarding/shared_utilities.h"
#include "mqtt_forwarder/ostrel_log.h"
#include "mqtt_forwarder/record_relay.h"
#include "records/board_files.h"
#include "records/db_packet.h"

namespace gw::mqtt {

// RunBridge passes the two broker records on by address, so these objects have to stay in place
// for as long as the clients run.
OstrelConfigRecord OstrelConfig;
BrokerConfig mosq1_local_cfg;
BrokerConfig mosq2_external_cfg;
GenericConfig Genericcfg;
// Positions of values within a record, counted from 0. WarnAboutConfiguration compares each pair
// with 3 for the record index and 2 for the time stamp.
uint16_t ui16_MQTTRecordIndex = 0;
uint16_t ui16_EmeterTimeStampIndex = 0;
uint16_t ui16_MQTTRecordIndexRS232 = 0;
uint16_t ui16_EmeterTimeStampIndexRS232 = 0;

namespace {

constexpr const char* kModule = "LibConfigRead";
constexpr const char* kRecord = "OstrelConfig";
constexpr const char* kJsonDir = "/root/JSONParametersAppComponent/etc/Config/";

// The shared readers take real paths: the board path goes through the root here.
std::string JsonFile(const char* name) {
    return RootPath(std::string(kJsonDir) + name);
}

// Key and index files of the source positions 0 (analog) .. 5 (SNMP).
struct JsonSourceFiles {
    gw::records::Source source;
    const char* key_file;
    const char* index_file;
};
// The order is part of the meaning: both JSON readers use the source position as the index into
// this table. With four sources configured, the entries for AIO, DIO, temperature and RS485 are
// read and those for RS232 and SNMP are not. Moving an entry changes which sources a given count
// covers.
const JsonSourceFiles kJsonSources[] = {
    {gw::records::Source::kAIO, "JsonKeyParametersAIO.cfg", "JsonKeyParametersAIOIndex.cfg"},
    {gw::records::Source::kDIO, "JsonKeyParametersDIO.cfg", "JsonKeyParametersDIOIndex.cfg"},
    {gw::records::Source::kTemperature, "JsonKeyParametersRTD.cfg",
     "JsonKeyParametersRTDIndex.cfg"},
    {gw::records::Source::kRS485, "JsonKeyParametersRS485.cfg", "JsonKeyParametersRS485Index.cfg"},
    {gw::records::Source::kRS232, "JsonKeyParametersRS232.cfg", "JsonKeyParametersRS232Index.cfg"},
    {gw::records::Source::kSNMP, "JsonKeyParametersSNMP.cfg", "JsonKeyParametersSNMPIndex.cfg"},
};

// Reads the key file of each configured source into that source's layout. The first one that fails
// ends the run with -1, so if position 1 (DIO) fails, positions 2 to 5 are not read either, while
// position 0 keeps what it has loaded.
int ReadJsonParameters(OstrelConfigRecord& config) {
    TRACE_START(kModule);
    // The second bound keeps the index inside the six-entry table when more sources are
    // configured; a count of 7 is valid, since the index reader has a seventh position.
    for (uint32_t position = 0; position < config.JsonConfig.ui32_NoOfSources && position < 6;
         ++position) {
        const JsonSourceFiles& f = kJsonSources[position];
        if (f.source == gw::records::Source::kDIO)
            std::printf(
                "In JSON function OstrelConfig.JsonConfig.JsonConfigDIO.ui16_NoofDInput : %d\n",
                config.JsonConfig.JsonConfigDIO.InputCount);
        if (gw::fwd::ReadSourceKeyFile(config.JsonConfig.Layout(f.source), f.source,
                                       JsonFile(f.key_file)) != 0)
            return -1;
        // mapping_type belongs to the whole record and not to the RS485 layout, so the key file is
        // loaded a second time to fetch it. The field is config.mapping_type, although the printed
        // line places it under JsonConfigRS485. When the key is missing the field keeps its
        // earlier value.
        if (f.source == gw::records::Source::kRS485) {
            gw::ConfigReader file;
            int32_t v = 0;
            if (file.Load(JsonFile(f.key_file)) && file.Int("mapping_type", &v)) {
                config.mapping_type = v;
                std::printf("OstrelConfig.JsonConfig.JsonConfigRS485.mapping_type : %d\n", v);
            } else {
                std::printf("No '%s' setting in %s file\n", "mapping_type",
                            JsonFile(f.key_file).c_str());
            }
        }
    }
    TRACE_END(kModule);
    return 0;
}

// Reads the index file of each configured source, and the custom field list as a seventh position.
// Unlike the key reader it does not look at the result of ReadSourceIndexFile, so a source that
// fails does not stop the ones after it.
void ReadJsonParametersIndex(OstrelConfigRecord& config) {
    TRACE_START(kModule);
    for (uint32_t position = 0; position <= 6 && position < config.JsonConfig.ui32_NoOfSources;
         ++position) {
        // Position 6 is reached only with at least seven sources configured; with six, the loop
        // ends at SNMP and the custom list stays as it was.
        if (position == 6) {
            const int n = gw::fwd::ParseContentFromConfigFile(
                &config.OstrelCustomJsonConfig, JsonFile("JsonKeyParametersCustomIndex.cfg"),
                kOstrelFieldListMax);
            // A negative result must not be cast directly: -1 would turn into 4294967295 entries.
            // Zero and negative results both give a count of 0.
            config.ui32_CustomJsonParametersCount = n > 0 ? static_cast<uint32_t>(n) : 0;
            for (size_t i = 0; i < config.OstrelCustomJsonConfig.size(); ++i)
                std::printf(
                    "OstrelConfig.JsonConfig.JsonConfigRS485.OstrelCustomJsonConfig[%zu]: %s\n", i,
                    config.OstrelCustomJsonConfig[i].c_str());
            std::printf(
                "OstrelConfig.JsonConfig.JsonConfigRS485.ui32_CustomJsonParametersCount = %u\n",
                config.ui32_CustomJsonParametersCount);
            // The table has no entry 6, so this position must not fall through to the lookup
            // below.
            continue;
        }
        const JsonSourceFiles& f = kJsonSources[position];
        gw::fwd::ReadSourceIndexFile(config.JsonConfig.Layout(f.source), f.source,
                                     JsonFile(f.index_file), kOstrelFieldListMax, kRecord);
    }
    TRACE_END(kModule);
}

}  // namespace

// Has to run before ReadConfigFiles, since it would wipe what was read. The readers leave a field
// alone when its key is missing, so these fresh records supply the 0, false or empty defaults.
// OstrelConfig and the four token positions are not reset here.
void InitGlobals() {
    TRACE_START("SenderMain");
    mosq1_local_cfg = BrokerConfig();
    mosq2_external_cfg = BrokerConfig();
    Genericcfg = GenericConfig();
    TRACE_END("SenderMain");
}

// Returns -1 only when the file cannot be loaded, and then nothing in `config` has changed. A
// missing key is just printed and its field keeps the earlier value, also for the keys read
// through required_int.
int ReadFixedPacketConfig(OstrelConfigRecord& config, const std::string& path) {
    TRACE_START(kModule);
    gw::ConfigReader f;
    if (!f.Load(path))
        return -1;
    gw::fwd::JsonConfig& j = config.JsonConfig;
    // The field's type is deduced from the pointer, so one helper serves fields of different
    // integer types. The cast does no range check: -1 stored in an unsigned 32-bit field becomes
    // 4294967295.
    auto required_int = [&](const char* key, const char* label, auto* field) {
        int32_t v = 0;
        if (f.Int(key, &v)) {
            *field = static_cast<std::remove_pointer_t<decltype(field)>>(v);
            std::printf("OstrelConfig.JsonConfig.%s : %d\n", label, v);
        } else {
            std::printf("No '%s' setting in %s file\n", key, path.c_str());
        }
    };
    required_int("EnableJSON", "ui32_DataFormatToSend", &j.ui32_DataFormatToSend);
    required_int("EnableNewLineCharacter", "ui32_EnableNewLineCharacter",
                 &j.ui32_EnableNewLineCharacter);
    // This value goes into the outer record, not into JsonConfig as the printed line suggests;
    // RunBridge hands it to the bridge. The same holds for EnableBoolString below.
    required_int("EnableMQTTCommand", "ui32_EnableMQTTCommand", &config.ui32_EnableMQTTCommand);
    std::string sep;
    // At most three characters: only the first one separates blocks.
    if (f.String("BlockSeperatorCharacter", &sep, 3)) {
        j.BlockSeparatorCharacter = sep;
    } else {
        std::printf("No '%s' setting in %s file\n", "BlockSeperatorCharacter", path.c_str());
    }
    required_int("MultiblockEnable", "MultiBlockEnable", &j.MultiBlockEnable);
    required_int("EnableBoolString", "EnableBoolString", &config.EnableBoolString);
    auto optional_text = [&](const char* key, std::string* field, const char* label) {
        if (f.String(key, field))
            std::printf("OstrelConfig.JsonConfig.%s = %s\n", label, field->c_str());
        else
            std::printf("No '%s' setting in configuration file\n", key);
    };
    optional_text("BoolTrue", &j.BoolTrue, "BoolTrue");
    optional_text("BoolFalse", &j.BoolFalse, "BoolFalse");
    int32_t v = 0;
    if (f.Int("EnableCustomChar", &v)) {
        j.i8_EnableCustomChar = v;
        std::printf("i8_EnableCustomChar = %d\n", v);
    } else {
        std::printf("No '%s' setting in configuration file\n", "EnableCustomChar");
    }
    optional_text("StartMark", &j.StartMark, "StartMark");
    optional_text("EndMark", &j.EndMark, "EndMark");
    TRACE_END(kModule);
    return 0;
}

// Returns how many of the forwarder's own five files were read, 0 to 5; OstrelMain refuses to
// start on 0. A file that loads but lacks keys still counts.
int ReadConfigFiles() {
    TRACE_START(kModule);
    // The forwarder's own files: each one that cannot be read is named with
    // where it was looked for and what the forwarder lacks without it.
    int own_files_read = 0;
    // Failures go to standard output and standard error and not to FileLogger, because OpenLog
    // sets the log path from Genericcfg only after this function has returned.
    auto own = [&](int rc, const char* board_path, const char* consequence) {
        if (rc == 0) {
            ++own_files_read;
            return;
        }
        const std::string line =
            std::string("OstrelApp: cannot read ") + WhereLooked(board_path) + "; " + consequence;
        std::printf("%s\n", line.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    own(ReadGenericcfg(Genericcfg, kOstrelGenericCfg), kOstrelGenericCfg,
        "no log file (LogFileDir, LogFile)");
    own(ReadInternalBrokerCfg(mosq1_local_cfg, kInternalBrokerCfg), kInternalBrokerCfg,
        "no local broker host, port or keepalive");
    own(ReadexternalBrokerCfg(mosq2_external_cfg, kExternalBrokerCfg), kExternalBrokerCfg,
        "no external broker: nothing can be forwarded");
    own(ReadInternalBrokerTopicCfg(mosq1_local_cfg, kInternalTopicsCfg), kInternalTopicsCfg,
        "no local topic: no record is received or acknowledged");
    own(ReadexternalBrokerTopicCfg(mosq2_external_cfg, kExternalTopicsCfg), kExternalTopicsCfg,
        "no external topic: no record is published and no command received");
    // The certificate paths stand in the external broker file already read above. This second pass
    // is left out of the count, so one file cannot count twice or be reported twice.
    ReadexternalBrokerTLSCfg(mosq2_external_cfg, kExternalBrokerCfg);

    gw::fwd::RecordTokenIndexes indexes;
    gw::fwd::ReadDBCtrlConfig(
        indexes, RootPath("/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseCtrlConfig.cfg"),
        "ui16_MQTTRecordIndex", "ui16_EmeterTimeStampIndex");
    gw::fwd::ReadDBCtrlConfigRS232(
        indexes, RootPath("/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseCtrlConfig.cfg"),
        "ui16_MQTTRecordIndexRS232", "ui16_EmeterTimeStampIndexRS232");
    // The shared structure calls this field ui16_HTTPRecordIndex; here it carries the position
    // requested above under the name ui16_MQTTRecordIndex. The RS232 pair follows the same
    // pattern.
    ui16_MQTTRecordIndex = indexes.ui16_HTTPRecordIndex;
    ui16_EmeterTimeStampIndex = indexes.ui16_EmeterTimeStampIndex;
    ui16_MQTTRecordIndexRS232 = indexes.ui16_HTTPRecordIndexRS232;
    ui16_EmeterTimeStampIndexRS232 = indexes.ui16_EmeterTimeStampIndexRS232;

    gw::fwd::JsonConfig& j = OstrelConfig.JsonConfig;
    gw::fwd::ReadDataSourcesConfig(j, RootPath(records::kDataSourcesConfigPath), kRecord);
    ReadFixedPacketConfig(OstrelConfig, RootPath(records::kFixedPacketConfigPath));
    const std::string ai_file =
        RootPath("/root/TamselAppComponent/etc/Config/TamselAppWebConfig.cfg");
    // The burst switch is in the same file as the analog settings, so it is looked up only when
    // those were read. Otherwise ui32_BurstAIEnable stays at the 0 that InitGlobals gave it.
    if (gw::fwd::ReadAInputConfig(j, ai_file, kRecord) == 0) {
        gw::ConfigReader f;
        int32_t burst = 0;
        if (f.Load(ai_file) && f.Int("AInputBurstMode", &burst)) {
            Genericcfg.ui32_BurstAIEnable = static_cast<uint32_t>(burst);
            std::printf("Genericcfg.ui32_BurstAIEnable : %d\n", burst);
        } else {
            std::printf("No '%s' setting in configuration file\n", "AInputBurstMode");
        }
    }
    gw::fwd::ReadDInputParametersConfig(
        j, RootPath("/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg"),
        kRecord);
    gw::fwd::ReadDInputConfig(
        j, RootPath("/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg"), kRecord);
    gw::fwd::ReadRTDInputConfig(
        j, RootPath("/root/OvestaAppComponent/etc/Config/OvestaAppConfigParameters.cfg"), kRecord);
    gw::fwd::ReadEnergyMeterConfigsOfLine(OstrelConfig.RS485PortConfig[0], 1,
                                          RootPath(records::kRS485DeviceConfigPath), kRecord);
    gw::fwd::ReadEnergyMeterConfigsOfLine(OstrelConfig.RS485PortConfig[1], 2,
                                          RootPath(records::kRS485DeviceConfig2Path), kRecord);
    // These two come last because their loops depend on ui32_NoOfSources, which must be set by
    // then. The result is not used: after a -1 the index files are still read and the start goes
    // on.
    ReadJsonParameters(OstrelConfig);
    ReadJsonParametersIndex(OstrelConfig);
    TRACE_END(kModule);
    return own_files_read;
}

// Call it after ReadConfigFiles, or it judges unfilled globals, and once the log path is set,
// since each line is also written to the log.
void WarnAboutConfiguration() {
    auto warn = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        FileLogger(line);
    };
    struct Need {
        const std::vector<std::string>* table;
        const char* family;
        size_t slot;
        const char* role;
    };
    // The slot numbers are fixed roles and differ between tables: DIO records arrive on local
    // subscribe slot 2 but leave on external publish slot 1, and RS485 acknowledgements use local
    // publish slot 4. A slot must match the one the relay uses, or the warning names the wrong
    // role. Local publish slot 3 has no entry, so leaving it empty gives no warning.
    const Need needs[] = {
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 0, "RS485 records"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 1, "RS232 records"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 2, "DIO records"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 3, "TEMPERATURE records"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 4, "AIO records"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 5, "command responses"},
        {&mosq1_local_cfg.sub_topic, "internalBrokerSubTopic_", 6, "SNMP records"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 0, "RS232 acknowledgements"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 1, "TEMPERATURE acknowledgements"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 2, "AIO acknowledgements"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 4, "RS485 acknowledgements"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 5, "DIO acknowledgements"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 6,
         "commands to the command processor"},
        {&mosq1_local_cfg.pub_topic, "internalBrokerPubTopic_", 7, "SNMP acknowledgements"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 0, "RS485 records"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 1, "DIO records"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 2, "RS232 records"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 3, "TEMPERATURE records"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 4, "AIO records"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 5, "command responses"},
        {&mosq2_external_cfg.pub_topic, "externalBrokerPubTopic_", 6, "SNMP records"},
    };
    for (const Need& n : needs) {
        // TopicAt gives nullptr both for a slot past the table and for an empty entry. With
        // NoOfPublishTopics at 7 the local table ends at slot 6, so SNMP acknowledgements on slot
        // 7 are reported even if their key is in the file.
        if (TopicAt(*n.table, n.slot) == nullptr)
            warn(std::string("No ") + n.family + std::to_string(n.slot) + " configured: " + n.role +
                 " are not relayed");
    }
    const uint16_t positions[] = {ui16_MQTTRecordIndex, ui16_EmeterTimeStampIndex,
                                  ui16_MQTTRecordIndexRS232, ui16_EmeterTimeStampIndexRS232};
    for (uint16_t p : positions) {
        // Positions count from 0, so the limit itself is already out of range and the comparison
        // includes it.
        if (p >= gw::records::kMaxDbPacketValues)
            warn("Record token position " + std::to_string(p) +
                 " lies beyond the record's values: it reads as empty");
    }
    // One differing value is enough: 3/1 is reported as well as 0/0. The configured positions stay
    // in force; the line only tells the operator that they are unusual.
    if (ui16_MQTTRecordIndexRS232 != 3 || ui16_EmeterTimeStampIndexRS232 != 2)
        warn("RS232 record positions are " + std::to_string(ui16_MQTTRecordIndexRS232) + "/" +
             std::to_string(ui16_EmeterTimeStampIndexRS232) + " (standard 3/2)");
    if (ui16_MQTTRecordIndex != 3 || ui16_EmeterTimeStampIndex != 2)
        warn("RS485 record positions are " + std::to_string(ui16_MQTTRecordIndex) + "/" +
             std::to_string(ui16_EmeterTimeStampIndex) +
             " (standard 3/2); DIO and SNMP records take theirs from them too");
}

}  // namespace gw::mqtt
