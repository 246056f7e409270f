// Fixed facts of the six record databases: names, files, texts that differ by
// source. The steps shared by the sources (ring writer, selection, update,
// creation) are written once and take their differences from here.
#pragma once

#include <string>

#include "collector/corvane_types.h"

// The most subscribe slots that feed one source (RS485: 5, 6 and 9).
constexpr int kMaxRecordSlots = 3;

struct CorvaneSourceInfo {
    Source src;
    const char* name;     // name in printed lines: AIO, DIO, Temperature, RS485, RS232, SNMP
    const char* prefix;   // key prefix of the control file: AI, DI, Temperature, EMeterRS485, ...
    const char* db_file;  // database file in the fixed directory
    const char* table;    // table the creation command makes
    const char* column_file;   // the column file (board path)
    const char* ctrl_file;     // the control file (board path)
    const char* writer;        // WriteAICVDBRecords, ...
    const char* update;        // UpdateAIDBRecord, ...
    const char* reader;        // ReadAICVDBRecordAndPublish, ...
    const char* unsent_step;   // SendUnsentAICVDBRecords (in failure lines)
    const char* no_rows_text;  // "There are no AIDBrecords which are need to be read and publish"
    const char* write_ok;      // dispatcher's success line
    const char* write_fail;    // dispatcher's failure line
    bool polled;     // RS485, RS232, SNMP: milliseconds, log lines, republished every pass
    int topic_slot;  // 1-based HTTPSendPublishTopic slot of its DbPackets
    int ack_slot;    // 1-based SubscribeTopic slot of its acknowledgements
    // The 1-based SubscribeTopic slots its records come on (0 ends the list)
    // and, among them, its alarm slot (0: none): a record on the alarm slot
    // is stored as an alarm row.
    int record_slots[kMaxRecordSlots];
    int alarm_slot;
};

const CorvaneSourceInfo& SourceInfo(Source src);

// A record of `src` in the standard form its producer writes, with the
// register (or data) texts in one field and the configured texts of the
// producers' own files (model, SNMP name and type) without `","`, as the
// ring writer takes it: the whole record of AIO, DIO and Temperature, the
// record after its first field of RS485, RS232 and SNMP. The identifiers
// are those of FixedPacketConfig.cfg, which the collector shares with the
// producers, under its settings: the DIO and Temperature device id (empty
// unless DeviceIDEnable is 1), the RS485 and SNMP device id field with
// DeviceIDEnable 1, the RS232 site id field with SiteIDEnable 1.
std::string SourceSampleRecord(Source src, const CorvaneSiteConfigT& site);

// The characters of an identifier the producers keep.
constexpr size_t kProducerIdChars = 99;

// The directory that holds the six databases (board path, with its "/").
constexpr const char* kCorvaneDbDirectory = "/velm/disk/AppData/K718/Corvane/Db/";
// The board's table-creation script (board path).
constexpr const char* kTabwiseScript = "/bin/Tabwise.sh";
