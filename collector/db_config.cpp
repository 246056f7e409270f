/*
 * Loads the settings of the record databases from column files (name and value lines) and control
 * files into the main structure. The three readers share one argument order for their paths, which
 * ByArgOrder turns into an array indexed by Source; they then walk the sources and skip disabled
 * ones. ReadCorvaneDBColumnsConfig and ReadCorvaneDBCtrlConfig fill CorvaneDBConfig, while
 * ReadCorvaneDBCtrlUpdateConfig fills CorvaneDBParams. Table and column names pass through
 * TakeIdentifier on the way, because such names end up inside SQL text.
 */
#include "collector/db_config.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "collector/source_info.h"
#include "common/config_reader.h"
#include "common/kits/setting_lookup.h"
#include "common/name_value_parser.h"
#include "common/trace.h"

namespace {

const char* kModule = "db_config.cpp";

// The reader argument order (AIO, DIO, RS485, RS232, Temperature, SNMP) mapped
// to the sources.
constexpr Source kArgOrder[6] = {Source::kAIO,   Source::kDIO,         Source::kRS485,
                                 Source::kRS232, Source::kTemperature, Source::kSNMP};

// Indexed by Source value, not by argument position. It holds the caller's pointers without
// copying, so the strings must outlive it.
struct SixPaths {
    const char* path[kSourceCount];
};

// Places each argument by kArgOrder: c, the third argument, lands in path[Source::kRS485], and e
// in path[Source::kTemperature]. Going through this function keeps a reader from pairing a file
// with the wrong source.
SixPaths ByArgOrder(const char* a, const char* b, const char* c, const char* d, const char* e,
                    const char* f) {
    const char* args[6] = {a, b, c, d, e, f};
    SixPaths p{};
    for (int i = 0; i < 6; ++i)
        p.path[kArgOrder[i]] = args[i];
    return p;
}

// Column-name keys of each control file (the register-data keys separately).
const std::vector<std::string> kColumnKeys[kSourceCount] = {
    {"AIStartMarkColumn", "AIEndMarkColumn", "AIRequestIdColumn", "AIRecordTypeColumn",
     "AIRecordReadTimestampColumn", "AIValuesColumn", "AIRecordIDColumn", "AITxStatusColumn",
     "AITxStatusTimeColumn", "AIRecordWriteTimestampColumn"},
    {"DIStartMarkColumn", "DIEndMarkColumn", "DIRequestIdColumn", "DIRecordType",
     "DIRecordReadTimeColumn", "DI1Column", "DIRecordIDColumn", "DITxStatusColumn",
     "DITxStatusTimeColumn", "DIRecordWriteTimeColumn"},
    {"TemperatureStartMarkColumn", "TemperatureEndMarkColumn", "TemperatureRequestIdColumn",
     "TemperatureRecordType", "TemperatureRecordReadTimeColumn", "Temperature1Column",
     "TemperatureRecordIDColumn", "TemperatureTxStatusColumn", "TemperatureTxStatusTimeColumn",
     "TemperatureRecordWriteTimeColumn"},
    {"EMeterRS485StartMarkColumn",
     "EMeterRS485EndMarkColumn",
     "EMeterRS485RequestIdColumn",
     "RecordType",
     "EMeterRS485RecordReadTimestampColumn",
     "EMeterRS485RecordIDColumn",
     "EMeterRS485TxStatusColumn",
     "EMeterRS485TxStatusTimeColumn",
     "EMeterRS485RecordWriteTimestampColumn",
     "EMeterRS485RS485InterfaceId",
     "EMeterRS485MeterID",
     "EMeterRS485MeterModel",
     "EMeterRS485SlaveID",
     "EMeterRS485CommIP",
     "StartingRS485RegisterAddress",
     "FunctionCodeUsed",
     "NoOfRegisters",
     "EMeterRS485ResponseCodeColumn",
     "EMeterRS485MeterIndexColumn",
     "EMeterRS485AlarmStatusColumn",
     "EMeterRS485EventStatusColumn",
     "NetworkOperatorColumn",
     "NetworkModeColumn",
     "SignalStrengthColumn",
     "IMEIColumn"},
    {"EMeterRS232StartMarkColumn", "EMeterRS232EndMarkColumn", "EMeterRS232RequestIdColumn",
     "RecordType", "EMeterRS232RecordReadTimestampColumn", "EMeterRS232RecordIDColumn",
     "EMeterRS232TxStatusColumn", "EMeterRS232TxStatusTimeColumn",
     "EMeterRS232RecordWriteTimestampColumn", "EMeterRS232InterfaceId", "EMeterRS232MeterID",
     "EMeterRS232MeterModel", "EMeterRS232SlaveID", "StartingRS232RegisterAddress",
     "FunctionCodeUsed", "NoOfRegisters", "EMeterRS232ResponseCodeColumn"},
    {"SNMPStartMarkColumn", "SNMPEndMarkColumn", "SNMPRequestIdColumn", "RecordType",
     "SNMPRecordReadTimestampColumn", "SNMPRecordIDColumn", "SNMPTxStatusColumn",
     "SNMPTxStatusTimeColumn", "SNMPRecordWriteTimestampColumn", "SNMPInterfaceId", "SNMPID",
     "SNMPDeviceName", "SNMPDeviceIPAddress", "SNMPDevicePortNumber", "SNMPDeviceResponseCode",
     "SNMPStartMark", "SNMPData", "SNMPEndMark"},
};

// Order matters here, as it is the packet's column order. Apart from "SiteID" and "SoftwareVer",
// each key is also looked up by ReadCorvaneDBCtrlUpdateConfig, either from kColumnKeys or as a
// register key; a key added here must be added there too, or it will have no column name stored
// under it.
const std::vector<std::string> kPacketKeys[kSourceCount] = {
    {"AIStartMarkColumn", "SiteID", "AIRecordReadTimestampColumn", "AIRecordIDColumn",
     "AIRequestIdColumn", "SoftwareVer", "AIValuesColumn", "AIRecordTypeColumn", "AIEndMarkColumn"},
    {"DIStartMarkColumn", "SiteID", "DIRecordReadTimeColumn", "DIRecordIDColumn",
     "DIRequestIdColumn", "SoftwareVer", "DI1Column", "DIRecordType", "DIEndMarkColumn"},
    {"TemperatureStartMarkColumn", "SiteID", "TemperatureRecordReadTimeColumn",
     "TemperatureRecordIDColumn", "TemperatureRequestIdColumn", "SoftwareVer", "Temperature1Column",
     "TemperatureRecordType", "TemperatureEndMarkColumn"},
    {"EMeterRS485StartMarkColumn",
     "SiteID",
     "EMeterRS485RecordReadTimestampColumn",
     "EMeterRS485RecordIDColumn",
     "EMeterRS485RequestIdColumn",
     "SoftwareVer",
     "EMeterRS485RS485InterfaceId",
     "EMeterRS485MeterID",
     "EMeterRS485MeterModel",
     "EMeterRS485SlaveID",
     "EMeterRS485CommIP",
     "StartingRS485RegisterAddress",
     "FunctionCodeUsed",
     "NoOfRegisters",
     "RecordType",
     "EMeterRS485ResponseCodeColumn",
     "EMeterREG1",
     "EMeterREG2",
     "EMeterREG3",
     "EMeterRS485MeterIndexColumn",
     "EMeterRS485EndMarkColumn",
     "EMeterRS485AlarmStatusColumn",
     "EMeterRS485EventStatusColumn",
     "NetworkOperatorColumn",
     "NetworkModeColumn",
     "SignalStrengthColumn",
     "IMEIColumn",
     "RecordType"},
    {"EMeterRS232StartMarkColumn", "SiteID", "EMeterRS232RecordReadTimestampColumn",
     "EMeterRS232RecordIDColumn", "EMeterRS232RequestIdColumn", "SoftwareVer",
     "EMeterRS232InterfaceId", "EMeterRS232MeterID", "EMeterRS232MeterModel", "EMeterRS232SlaveID",
     "StartingRS232RegisterAddress", "FunctionCodeUsed", "NoOfRegisters", "RecordType",
     "EMeterRS232ResponseCodeColumn", "RS232EMeterREG1", "RS232EMeterREG2", "RS232EMeterREG3",
     "EMeterRS232EndMarkColumn"},
    {"SNMPStartMarkColumn", "SiteID", "SNMPRecordReadTimestampColumn", "SNMPRecordIDColumn",
     "SNMPRequestIdColumn", "SoftwareVer", "SNMPInterfaceId", "SNMPID", "SNMPDeviceName",
     "SNMPDeviceIPAddress", "SNMPDevicePortNumber", "RecordType", "SNMPDeviceResponseCode",
     "SNMPStartMark", "SNMPData", "SNMPEndMark", "SNMPEndMarkColumn"},
};

// Warns about a carriage return kept at the end of a value (a file written
// with CR LF line ends names another file or column than intended).
void WarnCarriageReturn(const char* path, const char* name, const std::string& value) {
    // Only warns; the value is left unchanged. A table name ending this way is then refused by
    // TakeIdentifier, but a database name is stored with the carriage return.
    if (!value.empty() && value.back() == '\r')
        printf("Warning: the value of '%s' in %s ends with a carriage return\n", name, path);
}

// A plain SQL identifier: [A-Za-z_][A-Za-z0-9_]*.
bool IsPlainIdentifier(const std::string& name) {
    // Must come first, since the next test reads name[0] as a real character.
    if (name.empty())
        return false;
    // A leading digit is refused: "1st" fails while "_1" passes. The cast is needed because
    // isalpha is undefined for negative char values.
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

// A column or table name from configuration: a plain identifier or nothing.
bool TakeIdentifier(const char* path, const char* key, const std::string& value, std::string* out,
                    size_t max_len, const char* line_prefix = "") {
    // A name that is too long is refused rather than cut, since a shortened name could point to
    // another column. One of exactly max_len characters is accepted. On refusal *out keeps its
    // former value, so an earlier good name stays in force.
    if (!IsPlainIdentifier(value) || value.size() > max_len) {
        printf("%sSetting '%s' in %s file is not a plain column or table name ('%s'): ignored\n",
               line_prefix, key, path, value.c_str());
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

// Fills both arrays in the order the readers take their arguments, so element n can be passed as
// path argument n: index 2 is RS485, index 4 is Temperature. The pointers come from SourceInfo and
// are not copies.
void CorvaneDBPathsInReaderOrder(const char* columns[6], const char* ctrls[6]) {
    for (int i = 0; i < 6; ++i) {
        columns[i] = SourceInfo(kArgOrder[i]).column_file;
        ctrls[i] = SourceInfo(kArgOrder[i]).ctrl_file;
    }
}

// For example, 500 stays 500, 40000 becomes 32767, and 0 or -5 becomes 0. The checks run on the
// full 32-bit value, before any narrowing.
uint16_t RingSize(const std::string& path, const std::string& key, int32_t value) {
    // Ring numbers and the row count are compared as 16-bit signed numbers
    // by the peers that read the rings: a larger ring is taken at the most
    // they can count, never cut to its low 16 bits (65537 would be a ring of
    // one row that deletes every unsent record).
    if (value > kMaxRingRows) {
        printf("Warning: %s = %d in %s is more than %d: a ring of %d rows is kept\n", key.c_str(),
               value, path.c_str(), kMaxRingRows, kMaxRingRows);
        return static_cast<uint16_t>(kMaxRingRows);
    }
    if (value < 1) {
        printf("Warning: %s = %d in %s is less than 1: no ring, the source is not stored\n",
               key.c_str(), value, path.c_str());
        return 0;
    }
    // The value is within 1 to kMaxRingRows here, so the cast loses nothing.
    return static_cast<uint16_t>(value);
}

// Returns a reference into the static table, so no copy is made. src is used as an index without a
// check and must be one of the real sources.
const std::vector<std::string>& DbPacketColumnKeys(Source src) {
    return kPacketKeys[src];
}

int ReadCorvaneDBColumnsConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                               const char* rs485, const char* rs232, const char* temperature,
                               const char* snmp) {
    TRACE_START(kModule);
    SixPaths paths = ByArgOrder(aio, dio, rs485, rs232, temperature, snmp);
    // Fixed-size text slots in the layout that ParseContentFromConfig fills, one row per line of
    // the file.
    struct Slots {
        char slot[kMaxColumnLines][kNameValueSlotSize];
    };
    // The two tables are allocated once on the heap and reused for each source, which keeps them
    // off the caller's stack.
    std::unique_ptr<Slots> names = std::make_unique<Slots>();
    std::unique_ptr<Slots> values = std::make_unique<Slots>();
    for (int i = 0; i < kSourceCount; ++i) {
        Source src = static_cast<Source>(i);
        // A disabled source keeps whatever its configuration already held; its file is not opened.
        if (!SourceEnabled(*s, src))
            continue;
        const char* path = paths.path[i];
        CorvaneSrcDBConfig& db = s->CorvaneDBConfig.src[i];
        // Cleared for every source, so that no text from the previous source's file is left in the
        // slots.
        memset(names->slot, 0, sizeof names->slot);
        memset(values->slot, 0, sizeof values->slot);
        int pairs = ParseContentFromConfig(names->slot, values->slot, path, kMaxColumnLines);
        if (src == Source::kRS485 || src == Source::kRS232 || src == Source::kSNMP)
            printf("number of name value pair %s = %d\n", SourceInfo(src).name, pairs);
        else
            printf("number of name value pair = %d\n", pairs);
        // Emptied first, so that reading the configuration again replaces the list instead of
        // appending to it.
        db.i8_ColumnNames.clear();
        for (int p = 0; p < pairs; ++p) {
            std::string name = names->slot[p];
            std::string value = values->slot[p];
            // This name must match exactly, while TableName is accepted in any case. A line
            // spelled "databasename" therefore falls through to the last branch and is taken as a
            // column.
            if (name == "DatabaseName") {
                WarnCarriageReturn(path, "DatabaseName", value);
                // A database name is a path, so it skips the identifier test and is cut at the
                // limit instead of refused.
                if (value.size() > kMaxConfigText)
                    value.resize(kMaxConfigText);
                db.i8_DatabaseName = value;
            } else if (strcasecmp(name.c_str(), "TableName") == 0) {
                WarnCarriageReturn(path, "TableName", value);
                TakeIdentifier(path, "TableName", value, &db.i8_TableName, kMaxTableName);
            } else {
                // For the remaining lines the name on the left is the column; the value is not
                // used. A refused name is left out, so the columns after it move up one position.
                std::string column;
                if (TakeIdentifier(path, "column", name, &column, kMaxConfigText))
                    db.i8_ColumnNames.push_back(column);
            }
        }
        // Counted after refusals: a file of 12 pairs with DatabaseName, TableName and one refused
        // name gives 9.
        db.ui16_ColumnCount = static_cast<uint16_t>(db.i8_ColumnNames.size());
    }
    TRACE_END(kModule);
    return 0;
}

// Loads all six files first, disabled sources included, then takes the ring settings of the
// enabled ones. A file that fails to load does not stop the run, and the return value does not
// show it; for some sources a printed line does.
int ReadCorvaneDBCtrlConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                            const char* rs485, const char* rs232, const char* temperature,
                            const char* snmp) {
    TRACE_START(kModule);
    SixPaths paths = ByArgOrder(aio, dio, rs485, rs232, temperature, snmp);
    printf("i8_RS485PerDatabaseCtrlConfigFileName : %s\n", paths.path[Source::kRS485]);
    gw::ConfigReader files[kSourceCount];
    for (int i = 0; i < kSourceCount; ++i) {
        bool ok = files[i].Load(paths.path[i]);
        switch (i) {
            case Source::kTemperature:
                if (ok)
                    printf("Temperaturecfg success\n");
                break;
            case Source::kRS485:
                if (!ok) {
                    printf("i8_RS485PerDatabaseCtrlConfigFileName : %s\n",
                           paths.path[Source::kRS485]);
                    printf("Error in reading RS 485 DataBase Ctrl file \n");
                }
                break;
            case Source::kRS232:
                // Both texts serve as the format itself, so neither may contain a percent sign.
                printf(ok ? "RS232cfg success\n" : "Error in reading RS232 DataBase Ctrl file \n");
                break;
            case Source::kSNMP:
                printf(ok ? "SNMPcfg success\n" : "Error in reading SNMP DataBase Ctrl file \n");
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < kSourceCount; ++i) {
        Source src = static_cast<Source>(i);
        if (!SourceEnabled(*s, src))
            continue;
        // The keys are this prefix joined to a common ending: a prefix "P" would give
        // PRecordNumber and PMaxRowsCount.
        const std::string prefix = SourceInfo(src).prefix;
        CorvaneSrcDBConfig& db = s->CorvaneDBConfig.src[i];
        gw::ConfigReader& f = files[i];
        std::string column;
        // LatestRecordIDCallback compares this name with the result columns to find the record
        // number. A refused name leaves the earlier one in place.
        if (StringSetting(f, (prefix + "RecordNumber").c_str(), &column, kMaxConfigText))
            TakeIdentifier(f.Path().c_str(), (prefix + "RecordNumber").c_str(), column,
                           &db.i8_RecordNumberColumn, kMaxConfigText);
        int32_t v = 0;
        // v is shared by several lookups and is used only when the lookup reports success, so a
        // value left from an earlier key is not taken by mistake.
        if (IntSetting(f, (prefix + "MaxRowsCount").c_str(), &v))
            db.ui16_MAXRecords = RingSize(f.Path(), prefix + "MaxRowsCount", v);
        // Stored without a range check. ReadLastSourceRecordID takes it as milliseconds for RS485
        // and as seconds for other sources, and PauseBeforeRetry skips the pause when it is zero
        // or negative.
        IntSetting(f, (prefix + "DatabaseAccessWaitInterval").c_str(),
                   &db.i32_DatabaseAccessWaitInterval);
        // Keeps the low 16 bits, so 65539 is stored as 3. A stored 0 still gives one attempt,
        // because RunWithRetry raises it to 1.
        if (IntSetting(f, (prefix + "MaxDatabaseAccessRetry").c_str(), &v))
            db.ui16_MaxDatabaseAccessRetry = static_cast<uint16_t>(v & 0xFFFF);
    }
    TRACE_END(kModule);
    return 0;
}

// Reads the control files again with its own readers, so it does not depend on
// ReadCorvaneDBCtrlConfig having run. Its results go to CorvaneDBParams, which has a database and
// table name separate from those of the column files.
int ReadCorvaneDBCtrlUpdateConfig(CorvaneMainStructure* s, const char* aio, const char* dio,
                                  const char* rs485, const char* rs232, const char* temperature,
                                  const char* snmp) {
    TRACE_START(kModule);
    SixPaths paths = ByArgOrder(aio, dio, rs485, rs232, temperature, snmp);
    gw::ConfigReader files[kSourceCount];
    for (int i = 0; i < kSourceCount; ++i)
        files[i].Load(paths.path[i]);
    for (int i = 0; i < kSourceCount; ++i) {
        Source src = static_cast<Source>(i);
        if (!SourceEnabled(*s, src))
            continue;
        // Handed to the lookups and to TakeIdentifier, which prints it in front of its refusal
        // message; it is empty for all sources but SNMP.
        const char* lp = src == Source::kSNMP ? "SNMP " : "";
        const std::string prefix = SourceInfo(src).prefix;
        CorvaneSrcDBParams& p = s->CorvaneDBParams.src[i];
        gw::ConfigReader& f = files[i];
        const char* path = f.Path().c_str();

        std::string text;
        if (StringSetting(f, "DatabaseName", &text, kMaxConfigText, lp)) {
            // Only the carriage return is checked, as a path would not pass the identifier test.
            WarnCarriageReturn(path, "DatabaseName", text);
            p.i8_DatabaseName = text;
        }
        if (StringSetting(f, "TableName", &text, kMaxConfigText, lp))
            TakeIdentifier(path, "TableName", text, &p.i8_TableName, kMaxTableName, lp);
        // Names are stored under their configuration key, not by position, so the entry
        // "AIValuesColumn" holds the real column name. DbPacketColumnKeys lists the same keys,
        // which lets a packet column be matched to its name.
        for (const std::string& key : kColumnKeys[i]) {
            if (StringSetting(f, key.c_str(), &text, kMaxConfigText, lp)) {
                std::string column;
                if (TakeIdentifier(path, key.c_str(), text, &column, kMaxConfigText, lp))
                    p.i8_Columns[key] = column;
            }
        }
        // The register columns are handled apart from kColumnKeys because they have their own
        // length limit, kMaxRegisterColumn.
        if (src == Source::kRS485 || src == Source::kRS232) {
            const char* base = src == Source::kRS485 ? "EMeterREG" : "RS232EMeterREG";
            for (int n = 1; n <= 3; ++n) {
                char key[64];
                // For n = 2 this gives "EMeterREG2" for RS485 and "RS232EMeterREG2" for RS232.
                // These must stay equal to the register keys in kPacketKeys.
                snprintf(key, sizeof key, "%s%d", base, n);
                printf("Prepared String for Register Read=%s\n", key);
                if (StringSetting(f, key, &text, kMaxConfigText, lp)) {
                    std::string column;
                    if (TakeIdentifier(path, key, text, &column, kMaxRegisterColumn, lp))
                        p.i8_Columns[key] = column;
                }
            }
        }
        int32_t v = 0;
        // The low 16 bits are read as a signed number, so 65535 is stored as -1; values up to
        // 32767 are unchanged. The read-try limit below is narrowed in the same way.
        if (IntSetting(f, (prefix + "RecordNumberIndex").c_str(), &v, lp))
            p.i16_RIDClmnIndex = static_cast<int16_t>(v & 0xFFFF);
        if (IntSetting(f, (prefix + "MaxReadTry").c_str(), &v, lp))
            p.i16_MaxReadTry = static_cast<int16_t>(v & 0xFFFF);
        // Unsigned, unlike the two settings above: 40000 stays 40000.
        if (IntSetting(f, (prefix + "TxStatus").c_str(), &v, lp))
            p.ui16_TxStatus = static_cast<uint16_t>(v & 0xFFFF);
        // Index 3 is the record-type key in each list of kColumnKeys, though its spelling differs
        // between sources. A new key must go after it, or this line will print another column.
        printf("i8_StartMark = %s, i8_RecordType = %s, i16_RIDClmnIndex = %d\n",
               p.Column(prefix + "StartMarkColumn").c_str(), p.Column(kColumnKeys[i][3]).c_str(),
               p.i16_RIDClmnIndex);
    }
    TRACE_END(kModule);
    return 0;
}
