// The record ring writers: every stored record becomes one new row of its
// source's table, and each table is a ring of <P>MaxRowsCount rows. When the
// ring is full the row the new record replaces is deleted first; the count,
// the DELETE and the INSERT run in one transaction (records/sqlite_ring.h),
// so a failed INSERT loses no row.
#pragma once

#include <string>
#include <vector>

#include "collector/corvane_types.h"
#include "collector/record_fields.h"

// Record type of a row: 2 for a record that came on its source's alarm topic,
// 0 otherwise. It travels with the write call, so a write that fails (or a
// record that is not stored) never turns a later record into an alarm row.
enum CorvaneRecordKind { kOrdinaryRecord = 0, kAlarmRecord = 2 };

// What a ring writer returns besides 0 (stored) and -1 (not stored): the
// record is byte for byte one of the newest rows of its ring, so it was
// stored before and came again (the broker hands over once more what it saw
// unacknowledged when the collector died). It is not stored twice.
constexpr int kRecordAlreadyStored = 1;

// What a ring writer returns when the record is sound but its database file
// could not take the row (the disk is full or failing, the file stayed
// locked): nothing is stored, and the same record can be written again later
// (record_backlog.h keeps it).
constexpr int kRecordNotWritten = -2;

// How many of a ring's newest rows a record is compared with: the broker's
// in-flight window. A record redelivered after a restart was unacknowledged,
// and no more than this many records are ever unacknowledged at once, so a
// stored one is among the newest rows of its ring.
constexpr int kRedeliveryWindow = 20;

// A received record as its ring takes it: the text the row's own values are
// split from (AIO, DIO, Temperature: the whole record; RS485, RS232, SNMP:
// the record without its first field) and the read time the dispatcher
// stamped when it arrived (epoch seconds or "YYYY-MM-DD HH:MM:SS", see
// CorvaneReadTimeStamp). Both refer to the caller's texts.
struct CorvaneRecordText {
    const std::string& text;
    const std::string& read_time;
};

// The arguments of one write: the record and where it comes from.
struct CorvaneWriteArgs {
    explicit CorvaneWriteArgs(const CorvaneRecordText& record)
        : text(record.text), read_time(record.read_time) {}
    const std::string& text;
    const std::string& read_time;
    int line = 0;      // 0 = line 1, 1 = line 2 (RS485)
    int16_t slot = 0;  // RS485, RS232: meter index - 1; SNMP: 1-based device index
    int32_t request_id = 0;
    std::string site_id;                       // RS232, SNMP: the row's site and device ids
    std::string device_id;                     // (the others take them from the site settings)
    CorvaneRecordKind kind = kOrdinaryRecord;  // RS232 rows are always ordinary
};

// Stores one record of `src` as the next row of its ring; its lines name it
// after the source (WriteAICVDBRecords ... WriteSNMPCVDBRecords). 0 stored,
// -1 not stored, kRecordNotWritten or kRecordAlreadyStored.
//
// `storage_failure_ends_write`: a failure of the database file ends the write
// after its first attempt, without the pauses of the retry rule (the network
// thread, which never pauses: it hands the record to record_backlog.h, whose
// worker tries it with the ring's attempts and pauses).
int WriteCorvaneRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                       bool storage_failure_ends_write = false);

// The values of the row (value packer); false when the record text does not
// split into values (*error says why).
bool PackCorvaneDBWriteRecord(CorvaneMainStructure* s, Source src, const CorvaneWriteArgs& args,
                              uint16_t record_number, std::vector<DbValue>* values,
                              std::string* error);
// The column names joined by "," (column packer).
std::string PackCorvaneDBColumnNames(const CorvaneMainStructure& s, Source src);

// The read time stamp of a record: epoch seconds when
// CVDBReadTimeStampInSecSinceEpoch is 1, else "YYYY-MM-DD HH:MM:SS".
std::string CorvaneReadTimeStamp(const CorvaneMainStructure& s);
