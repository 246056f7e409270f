// The record collector's global state: CorvaneMainStructure with its parts and
// the per-source send state.
//
// Three threads share this state: the main thread (start-up, then the timing
// loop), the send thread and libmosquitto's network thread (records and
// acknowledgements). Configuration is written once on the main thread before
// the other two threads exist and is read-only afterwards. Everything the
// threads hand to each other at run time (flags, the send gate, stamps, the
// last published record numbers) is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/collector_settings.h"
#include "records/record_source.h"

// Source indexes of the per-source arrays.
enum { AIO = 0, DIO = 1, TEMPERATURE = 2 };
// Line indexes of the per-line arrays.
enum { RS485Line1 = 0, RS485Line2 = 1, RS485Line3 = 2, RS485Line4 = 3 };
enum { RS232Line1 = 0 };
enum { SNMPLine1 = 0 };

// The six record databases are the six record sources.
using gw::records::GetDataSourceName;
using gw::records::kSourceCount;
using gw::records::Source;

// Table sizes fixed by the record formats.
using gw::records::kMaxRS232Devices;
using gw::records::kMaxRS232Lines;
using gw::records::kMaxRS485Lines;
using gw::records::kMaxSNMPDevices;
using gw::records::kMaxSNMPLines;
constexpr int kMaxPlainSources = 3;  // AIO, DIO, TEMPERATURE have names
constexpr int kMaxTopics = gw::records::kMaxSettingTopics;
using gw::records::kMaxMetersPerLine;

// Length limits of texts taken from outside (characters, terminator excluded).
// Characters of a received text (a payload, a refused record) printed or
// logged, in its visible form (common/visible_text.h).
constexpr size_t kShownPayloadChars = 300;
constexpr size_t kMaxAIORecord = 2999;
constexpr size_t kMaxDIORecord = 199;
constexpr size_t kMaxTemperatureRecord = 199;
constexpr size_t kMaxRS485Record = 1999;  // less its first field
// Less its first field; as long as an RS485 record, so that a device of the
// RS232 poller with many registers is stored whole (the DbPacket check at
// intake still refuses a row that could not be forwarded).
constexpr size_t kMaxRS232Record = 1999;
constexpr size_t kMaxSNMPRecord = 1999;  // less its first field
constexpr size_t kMaxWorkText = 3999;    // RS485/RS232/SNMP message as received
constexpr size_t kMaxSubscribeTopic = 99;
constexpr size_t kMaxPublishTopic = 199;
constexpr size_t kMaxSiteText = 511;
constexpr size_t kMaxConfigText = 499;
constexpr size_t kMaxTableName = 99;
constexpr size_t kMaxRegisterColumn = 49;
constexpr int kMaxColumnLines = 200;

// The collector's own files, in the form the request scheduler reads too.
using CorvaneSourcesConfigT = gw::records::DataSourcesSettings;
using CorvaneGenericConfigT = gw::records::CollectorGenericSettings;
using CorvaneMqttTopicsT = gw::records::CollectorTopicsSettings;

struct CorvaneSiteConfigT {
    int32_t i32_SiteIDEnable = 0;
    int32_t i32_DeviceIDEnable = 0;
    std::string i8_SiteID;
    std::string i8_DeviceID;
    std::string i8_OverallRecordstartmark;
    std::string i8_OverallRecordendmark;
    std::string i8_IMEINo;
};

struct CorvaneSoftwareVersionT {
    std::string i8_SoftwareVer;
    std::string i8_QovVer;
};

// One database's names and ring parameters (column file and control file).
struct CorvaneSrcDBConfig {
    std::string i8_DatabaseName;  // full board path of the database file
    std::string i8_TableName;
    std::string i8_RecordNumberColumn;  // <P>RecordNumber
    std::vector<std::string> i8_ColumnNames;
    uint16_t ui16_MAXRecords = 0;  // <P>MaxRowsCount
    uint16_t ui16_ColumnCount = 0;
    int32_t i32_DatabaseAccessWaitInterval = 0;
    uint16_t ui16_MaxDatabaseAccessRetry = 0;
};

struct CorvaneDBConfigT {
    CorvaneSrcDBConfig src[kSourceCount];
};

// The names and values the acknowledgement UPDATE and the oldest-unsent
// SELECT use (control file, update reader).
struct CorvaneSrcDBParams {
    uint16_t ui16_TxStatus = 0;  // <P>TxStatus: the unsent status value
    std::string i8_DatabaseName;
    std::string i8_TableName;
    // Column names by control-file key (e.g. "AIStartMarkColumn" -> "StartMark").
    std::map<std::string, std::string> i8_Columns;
    int16_t i16_MaxReadTry = 0;
    int16_t i16_RIDClmnIndex = 0;

    // The column named by `key`, empty when the key was missing.
    std::string Column(const std::string& key) const {
        auto it = i8_Columns.find(key);
        return it == i8_Columns.end() ? std::string() : it->second;
    }
};

struct CorvaneDBParamsT {
    CorvaneSrcDBParams src[kSourceCount];
};

// Working data of the records being stored (network thread only, apart from
// the ring numbers, which start-up sets before the network thread runs).
struct CorvaneDBDataT {
    uint16_t ui16_DBRecordNumber[kSourceCount] = {};  // ring number of the row written last
    // The read time of each source's latest record, stamped once as it
    // arrived (the record's text itself goes to its ring with the write).
    std::string i8_ReadTimeStamp[kSourceCount];
    // Modem details from the modem analytics file (without quotes).
    std::string i8_NetworkOperator;
    std::string i8_NetworkMode;
    std::string i8_SignalStrength;
};

// The fields of the last acknowledgement of one source.
struct CorvaneSrcDBUpdate {
    std::string i8_RecordReadTimeStamp;
    int32_t i32_RecordNum = 0;
    int32_t i32_TxStatus = 0;
    std::string i8_TxTimeStamp;
};

struct CorvaneDBUpdateT {
    CorvaneSrcDBUpdate src[kSourceCount];
};

struct CorvaneMainStructure {
    CorvaneSourcesConfigT CorvaneSourcesConfig;
    CorvaneGenericConfigT CorvaneGenericConfig;
    CorvaneMqttTopicsT CorvaneMqttTopics;
    CorvaneSiteConfigT CorvaneSiteConfig;
    CorvaneSoftwareVersionT CorvaneSoftwareVersion;
    CorvaneDBConfigT CorvaneDBConfig;
    CorvaneDBParamsT CorvaneDBParams;
    CorvaneDBDataT CorvaneDBData;
    CorvaneDBUpdateT CorvaneDBUpdate;
    // Sources whose ring cannot be used (ring size 0): nothing is stored.
    bool b_RingDisabled[kSourceCount] = {};
    // Sources whose ring number has been read from their table since start-up.
    // Until it has, a write reads it first: numbering from 0 over rows that
    // exist would give a new record the number of a kept row, and a later
    // DELETE of that number would take both.
    bool b_RecordNumberRead[kSourceCount] = {};
};

// The send state of one source, shared by the send thread (publish), the
// network thread (acknowledgements, records) and the main loop (retry test).
struct SourceSendState {
    std::atomic<uint8_t> Retry{0};          // the acknowledgement is overdue: send again
    std::atomic<uint8_t> NoRecords{0};      // the last look found no unsent row
    std::atomic<uint8_t> FirstSent{0};      // a row has been published since start
    std::atomic<uint8_t> Due{0};            // the source is to be visited on the next pass
    std::atomic<uint8_t> Released{0};       // the row published last is answered
    std::atomic<uint32_t> LastSentTime{0};  // monotonic seconds of the last publish
    std::atomic<int32_t> LastSentNum{0};    // record number published last (0: none yet)
    // Monotonic nanoseconds of the last release: the send thread clears Due
    // after a publish only when no release came in meanwhile.
    std::atomic<double> FlagSetTime{0.0};
};

// The collector's globals (one instance each).
extern CorvaneMainStructure gCorvaneMainStructure;
extern std::atomic<uint8_t> gui8_WanStatus;
extern std::atomic<int32_t> gi32_SendRecordsFlag;

// Rows stored per source since start: the send step takes "no unsent row"
// as final only when no row was stored while it looked.
extern std::atomic<uint32_t> gui32_StoredRecordCount[6];

// The send state of one source.
SourceSendState& SendStateOf(Source src);

// Clears CorvaneMainStructure and every source's send state to all zero.
void Initialize_GlobalVariables();

// True when the source (or, for RS485, any of its lines 1 to 4) is enabled.
bool SourceEnabled(const CorvaneMainStructure& s, Source src);
