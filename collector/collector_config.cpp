#include "collector/collector_config.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collector/db_config.h"
#include "collector/ring_writer.h"
#include "collector/source_info.h"
#include "common/config_reader.h"
#include "common/kits/setting_lookup.h"
#include "common/log.h"
#include "common/root_path.h"
#include "common/trace.h"

namespace {

const char* kModule = "collector_config.cpp";

// A count read from a file, kept within the table it indexes.
int32_t ClampCount(const char* key, int32_t value, int32_t limit) {
    if (value > limit) {
        printf("%s = %d is more than the %d the collector has room for: %d taken\n", key, value,
               limit, limit);
        return limit;
    }
    if (value < 0) {
        printf("%s = %d is negative: 0 taken\n", key, value);
        return 0;
    }
    return value;
}

uint16_t Low16(int32_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}

// A reader returned -1: when its file is not there to be read, the parser's
// own line ("file I/O error") does not tell an operator which file the
// collector wanted, where it looked, or what it does without it.
void ReportUnreadFile(int rc, const char* board_path, const char* consequence) {
    if (rc == 0 || access(RootPath(board_path).c_str(), R_OK) == 0)
        return;
    const std::string line =
        std::string("Corvane: cannot read ") + WhereLooked(board_path) + "; " + consequence;
    printf("%s\n", line.c_str());
    fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int ReadSourcesConfig(CorvaneMainStructure* s, const char* path) {
    TRACE_START(kModule);
    CorvaneSourcesConfigT& c = s->CorvaneSourcesConfig;
    gw::ConfigReader f;
    if (!f.Load(path)) {
        TRACE_END(kModule);
        return -1;
    }
    int32_t v = 0;
    if (!IntSetting(f, "NoOfSources", &v))
        return TRACE_END(kModule), -1;
    // The forwarders read the same key as the number of source positions
    // whose JSON layouts they load (up to 7); the collector counts only the
    // plain sources among them, so a larger value is no configuration error.
    c.i32_No_Of_Sources =
        v > kMaxPlainSources ? kMaxPlainSources : ClampCount("NoOfSources", v, kMaxPlainSources);
    if (!IntSetting(f, "NoOfEMeterRS485DataSources", &v))
        return TRACE_END(kModule), -1;
    c.i32_No_Of_RS485Sources = ClampCount("NoOfEMeterRS485DataSources", v, kMaxRS485Lines);
    if (!IntSetting(f, "NoOfEMeterRS232DataSources", &v))
        return TRACE_END(kModule), -1;
    c.i32_No_Of_RS232Sources = ClampCount("NoOfEMeterRS232DataSources", v, kMaxRS232Lines);
    if (!IntSetting(f, "NoOfSNMPDataSources", &v))
        return TRACE_END(kModule), -1;
    c.i32_No_Of_SNMPSources = ClampCount("NoOfSNMPDataSources", v, kMaxSNMPLines);
    if (!IntSetting(f, "NoOfDataBases", &v))
        return TRACE_END(kModule), -1;
    IntSetting(f, "SleepIntervalbetweensuccessiveEnergyMetersInMilliSec", &v);
    IntSetting(f, "enablelanmqtt", &c.i32_EnableLanMqtt);

    char key[128];
    for (int i = 0; i < c.i32_No_Of_Sources; ++i) {
        snprintf(key, sizeof key, "%sDataSourceEnable", GetDataSourceName(i));
        IntSetting(f, key, &c.i32_DataSourcesEnableFlags[i]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS485Sources; ++n) {
        snprintf(key, sizeof key, "EMeterRS485Line%dDataSourceEnable", n);
        IntSetting(f, key, &c.i32_DataSourcesRS485EnableFlags[n - 1]);
        snprintf(key, sizeof key, "NoOfEMetersInLine%d", n);
        IntSetting(f, key, &v);
    }
    for (int n = 1; n <= c.i32_No_Of_RS232Sources; ++n) {
        snprintf(key, sizeof key, "EMeterRS232Line%dDataSourceEnable", n);
        IntSetting(f, key, &c.i32_DataSourcesRS232EnableFlags[n - 1]);
        snprintf(key, sizeof key, "EMeterRS232Line%dDataSourcePerPublishInterval", n);
        IntSetting(f, key, &c.i32_DataSourcesRS232PublishInterval[n - 1]);
        snprintf(key, sizeof key, "NoOfRS232EMetersInLine%d", n);
        IntSetting(f, key, &v);
    }
    for (int n = 1; n <= c.i32_No_Of_SNMPSources; ++n) {
        snprintf(key, sizeof key, "SNMPLine%dDataSourceEnable", n);
        IntSetting(f, key, &c.i32_DataSourcesSNMPEnableFlags[n - 1]);
        snprintf(key, sizeof key, "SNMPLine%dDataSourcePerPublishInterval", n);
        IntSetting(f, key, &c.i32_DataSourcesSNMPPublishInterval[n - 1]);
        snprintf(key, sizeof key, "NoOfSNMPDevicesInLine%d", n);
        IntSetting(f, key, &v);
    }
    for (int i = 0; i < c.i32_No_Of_Sources; ++i) {
        snprintf(key, sizeof key, "%sDataSourcePerPublishInterval", GetDataSourceName(i));
        IntSetting(f, key, &c.i32_DataSourcesPublishInterval[i]);
    }
    for (int n = 1; n <= c.i32_No_Of_RS485Sources; ++n) {
        snprintf(key, sizeof key, "EMeterRS485Line%dDataSourcePerPublishInterval", n);
        IntSetting(f, key, &c.i32_DataSourcesRS485PublishInterval[n - 1]);
    }
    TRACE_END(kModule);
    return 0;
}

int ReadGenericConfig(CorvaneMainStructure* s, const char* path) {
    TRACE_START(kModule);
    CorvaneGenericConfigT& g = s->CorvaneGenericConfig;
    gw::ConfigReader f;
    if (!f.Load(path)) {
        TRACE_END(kModule);
        return -1;
    }
    for (const gw::records::GenericSettingKey& k : gw::records::kGenericSettingKeys) {
        int32_t v = 0;
        if (!k.scheduler_only && IntSetting(f, k.key, &v))
            g.*k.field = Low16(v);
    }
    TRACE_END(kModule);
    return 0;
}

int ReadTopicsConfig(CorvaneMainStructure* s, const char* path) {
    TRACE_START(kModule);
    CorvaneMqttTopicsT& t = s->CorvaneMqttTopics;
    gw::ConfigReader f;
    if (!f.Load(path)) {
        TRACE_END(kModule);
        return -1;
    }
    int32_t v = 0;
    if (!IntSetting(f, "NoOfSubscribeTopics", &v))
        return TRACE_END(kModule), -1;
    t.ui16_NoOfSubscribeTopics =
        Low16(ClampCount("NoOfSubscribeTopics", static_cast<int32_t>(Low16(v)), kMaxTopics));
    char key[64];
    for (int n = 1; n <= t.ui16_NoOfSubscribeTopics; ++n) {
        snprintf(key, sizeof key, "SubscribeTopic%d", n);
        StringSetting(f, key, &t.i8_SubscribeTopics[n - 1], kMaxSubscribeTopic);
    }
    std::string unused;
    StringSetting(f, "AppDataReqPublishTopic", &unused, kMaxPublishTopic);
    StringSetting(f, "AppDataMultiReqPublishTopic", &unused, kMaxPublishTopic);
    StringSetting(f, "AppDataMultiReqPublishTopicRS232", &unused, kMaxPublishTopic);
    StringSetting(f, "AppDataMultiReqPublishTopicSNMP", &unused, kMaxPublishTopic);
    if (!IntSetting(f, "NoOfHTTPPublishTopics", &v))
        return TRACE_END(kModule), -1;
    t.ui16_NoOfHTTPPublishTopics =
        Low16(ClampCount("NoOfHTTPPublishTopics", static_cast<int32_t>(Low16(v)), kMaxTopics));
    for (int n = 1; n <= t.ui16_NoOfHTTPPublishTopics; ++n) {
        snprintf(key, sizeof key, "HTTPSendPublishTopic%d", n);
        StringSetting(f, key, &t.i8_HTTPSendPublishTopics[n - 1], kMaxPublishTopic);
    }
    TRACE_END(kModule);
    return 0;
}

int ReadSiteIDCfg(CorvaneMainStructure* s, const char* path) {
    TRACE_START(kModule);
    CorvaneSiteConfigT& c = s->CorvaneSiteConfig;
    gw::ConfigReader f;
    if (!f.Load(path))
        return -1;  // no END line when the file cannot be parsed
    if (!IntSetting(f, "SiteIDEnable", &c.i32_SiteIDEnable))
        return TRACE_END(kModule), -1;
    if (!IntSetting(f, "DeviceIDEnable", &c.i32_DeviceIDEnable))
        return TRACE_END(kModule), -1;
    StringSetting(f, "SiteID", &c.i8_SiteID, kMaxSiteText);
    StringSetting(f, "DeviceID", &c.i8_DeviceID, kMaxSiteText);
    StringSetting(f, "OverallRecordstartmark", &c.i8_OverallRecordstartmark, kMaxSiteText);
    StringSetting(f, "OverallRecordendmark", &c.i8_OverallRecordendmark, kMaxSiteText);
    StringSetting(f, "IMEINo", &c.i8_IMEINo, kMaxSiteText);
    TRACE_END(kModule);
    return 0;
}

int ReadSoftwareVersionCfg(CorvaneMainStructure* s, const char* path) {
    TRACE_START(kModule);  // START line only
    CorvaneSoftwareVersionT& v = s->CorvaneSoftwareVersion;
    gw::ConfigReader f;
    if (!f.Load(path))
        return -1;
    // Any length: the texts are kept whole.
    StringSetting(f, "SoftwareVer", &v.i8_SoftwareVer, gw::ConfigReader::kWhole);
    StringSetting(f, "QovVer", &v.i8_QovVer, gw::ConfigReader::kWhole);
    return 0;
}

int ReadConfig(CorvaneMainStructure* s) {
    TRACE_START(kModule);
    const int sources = ReadSourcesConfig(s, kDataSourcesConfigPath);
    ReportUnreadFile(sources, kDataSourcesConfigPath,
                     "no source is enabled and no other configuration file is read");
    if (sources != 0) {
        TRACE_END(kModule);
        return 0;
    }
    ReportUnreadFile(ReadGenericConfig(s, kCorvaneGenericConfigPath), kCorvaneGenericConfigPath,
                     "MainWhileLoopSleepInterval and the other settings keep their defaults");
    ReportUnreadFile(ReadTopicsConfig(s, kCorvaneMqttConfigPath), kCorvaneMqttConfigPath,
                     "no SubscribeTopic<n> and no HTTPSendPublishTopic<n>: no record is received "
                     "or sent");
    ReadSiteIDCfg(s, kFixedPacketConfigPath);
    const char* columns[6];
    const char* ctrls[6];
    CorvaneDBPathsInReaderOrder(columns, ctrls);
    ReadCorvaneDBColumnsConfig(s, columns[0], columns[1], columns[2], columns[3], columns[4],
                               columns[5]);
    ReadCorvaneDBCtrlConfig(s, ctrls[0], ctrls[1], ctrls[2], ctrls[3], ctrls[4], ctrls[5]);
    ReadCorvaneDBCtrlUpdateConfig(s, ctrls[0], ctrls[1], ctrls[2], ctrls[3], ctrls[4], ctrls[5]);
    ReadSoftwareVersionCfg(s, kSoftwareVersionConfigPath);
    TRACE_END(kModule);
    return 0;
}

namespace {

// A row is inserted only when it gives one value per column of its source's
// column file, and how many values a record gives depends on the identifier
// settings (the collector's own columns and the producers' identifier
// fields). The count is that of the source's standard record packed by the
// ring writer's own packer under the settings read. The AIO, DIO and
// Temperature records give that many values, so a column file that differs
// makes every insert of its source fail. An RS485, RS232 or SNMP record gives
// at least that many: its register data, or a configured text of its
// producer (model, device name or type), written with `","` gives one value
// more per further field, so only a column file with fewer columns fails for
// certain; one with more stores only the records that give that many values.
// Each case is told once at start. 1 when told, else 0.
int CheckColumnCount(CorvaneMainStructure* s, Source src) {
    const CorvaneSourceInfo& info = SourceInfo(src);
    const std::string sample = SourceSampleRecord(src, s->CorvaneSiteConfig);
    const std::string read_time = "2024-05-01 10:00:00";
    CorvaneWriteArgs args({sample, read_time});
    std::vector<DbValue> values;
    std::string error;
    if (!PackCorvaneDBWriteRecord(s, src, args, 1, &values, &error))
        return 0;  // no count to compare (the record form is not the sample's)
    const size_t columns = s->CorvaneDBConfig.src[src].i8_ColumnNames.size();
    if (values.size() == columns)
        return 0;
    char line[640];
    if (info.polled && columns > values.size()) {
        const char* texts = src == Source::kSNMP    ? "data, device name or type"
                            : src == Source::kRS232 ? "data or model name"
                                                    : "register data or model name";
        snprintf(line, sizeof line,
                 "Note: %s records give %zu values (register data in one field) under these "
                 "settings and the %s column file names %zu columns: only %s records whose %s "
                 "(written with \",\") span %zu more field%s are stored",
                 info.name, values.size(), info.name, columns, info.name, texts,
                 columns - values.size(), columns - values.size() == 1 ? "" : "s");
    } else {
        const char* one_field = info.polled ? " (register data in one field)" : "";
        snprintf(line, sizeof line,
                 "Warning: %s records give %zu values%s under these settings and the %s column "
                 "file names %zu columns: %s records will not be stored until the column file "
                 "matches",
                 info.name, values.size(), one_field, info.name, columns, info.name);
    }
    printf("%s\n", line);
    WriteLogMessage("%s", line);
    return 1;
}

}  // namespace

int CheckCorvaneConfig(CorvaneMainStructure* s) {
    int problems = 0;
    // Without a pause the main loop would run without rest and hold a core.
    uint16_t& pause = s->CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval;
    if (pause == 0) {
        printf(
            "Warning: MainWhileLoopSleepInterval is 0 or not set in %s: the main loop pauses %d "
            "ms\n",
            WhereLooked(kCorvaneGenericConfigPath).c_str(), kMainLoopPauseFloorMs);
        pause = kMainLoopPauseFloorMs;
        ++problems;
    }
    static const char* kWriteTimeKey[kSourceCount] = {
        "AIRecordWriteTimestampColumn",          "DIRecordWriteTimeColumn",
        "TemperatureRecordWriteTimeColumn",      "EMeterRS485RecordWriteTimestampColumn",
        "EMeterRS232RecordWriteTimestampColumn", "SNMPRecordWriteTimestampColumn"};
    static const char* kReadTimeKey[kSourceCount] = {
        "AIRecordReadTimestampColumn",          "DIRecordReadTimeColumn",
        "TemperatureRecordReadTimeColumn",      "EMeterRS485RecordReadTimestampColumn",
        "EMeterRS232RecordReadTimestampColumn", "SNMPRecordReadTimestampColumn"};
    // Rows without a site id do not fit the fixed "SiteID" column of the
    // selection.
    if (s->CorvaneSiteConfig.i32_SiteIDEnable != 1) {
        printf(
            "Warning: SiteIDEnable is not 1: DIO, temperature, RS485 and RS232 rows lose "
            "their SiteID value\n");
        ++problems;
    }
    for (int i = 0; i < kSourceCount; ++i) {
        Source src = static_cast<Source>(i);
        if (!SourceEnabled(*s, src))
            continue;
        const CorvaneSourceInfo& info = SourceInfo(src);
        const CorvaneSrcDBConfig& db = s->CorvaneDBConfig.src[i];
        const CorvaneSrcDBParams& p = s->CorvaneDBParams.src[i];
        if (db.ui16_MAXRecords == 0) {
            printf(
                "Configuration error: %sMaxRowsCount of the %s database is 0 (or missing): no %s "
                "record is stored\n",
                info.prefix, info.name, info.name);
            s->b_RingDisabled[i] = true;
            ++problems;
        }
        std::string write_col = p.Column(kWriteTimeKey[i]);
        std::string read_col = p.Column(kReadTimeKey[i]);
        if (write_col != read_col) {
            printf(
                "Warning: %s (%s) differs from %s (%s): acknowledgements of the %s database match "
                "rows only where the two columns hold the same text\n",
                kWriteTimeKey[i], write_col.c_str(), kReadTimeKey[i], read_col.c_str(), info.name);
            ++problems;
        }
        problems += CheckColumnCount(s, src);
        if (!db.i8_DatabaseName.empty() && !p.i8_DatabaseName.empty() &&
            db.i8_DatabaseName != p.i8_DatabaseName) {
            printf(
                "Warning: the %s column file and control file name different databases (%s, %s)\n",
                info.name, db.i8_DatabaseName.c_str(), p.i8_DatabaseName.c_str());
            ++problems;
        }
    }
    return problems;
}
