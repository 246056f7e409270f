// The DbPacket: the collector's oldest unsent row of one source, its column
// values joined with "," (nothing before the first or after the last, nothing
// quoted or escaped), published without a NUL on the source's packet topic.
// The collector writes it; both forwarders read it back, taking the record
// number and the read time from the positions their configuration names.
//
// A stored value may itself hold commas (the meter poller joins its register
// blocks with the configured block separator, which may be ","; the analog,
// SNMP and RS232 texts are the sources' own), so a reader sees more fields
// than the row has columns, and the fields after such a value move. The
// readers cut at every comma all the same and keep as many fields as they
// read (the HTTP forwarder 50, the MQTT forwarder 130); the rest of the text is
// ignored, never a reason to refuse the row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_tokens.h"

namespace gw::records {

// The writer's limits: the columns it joins, each value and the whole text.
constexpr size_t kMaxDbPacketValues = 50;
constexpr size_t kMaxDbPacketValue = 1999;
constexpr size_t kMaxDbPacket = 2047;

// What the writer is given, and the range each setting takes. The round-trip
// table in records/tests/db_packet_test.cpp runs over every entry, so a new
// layout or a wider range shows up there.
//  - the row's columns, one layout per source (below);
//  - each value: any stored text of 0 to kMaxDbPacketValue characters, commas,
//    quotes and blanks included; the text of all of them at most kMaxDbPacket;
//  - the record number: the value at the configured record-number column,
//    written by the collector's ring as bare digits, kMinDbPacketRecordNumber
//    to kMaxDbPacketRecordNumber;
//  - the record-number and read-time columns: configured per source; the
//    shipped control files put them at 3 and 2, ahead of every column whose
//    value can hold a comma, which is where a reader finds them.
struct DbPacketLayout {
    const char* sources;
    size_t columns;
    size_t number_column;
    size_t time_column;
    size_t text_column;  // the source's own text (register blocks, values, data)
};
inline constexpr DbPacketLayout kDbPacketLayouts[] = {
    {"AIO, DIO, TEMPERATURE", 9, 3, 2, 6},
    {"RS485", 28, 3, 2, 17},
    {"RS232", 19, 3, 2, 16},
    {"SNMP", 17, 3, 2, 14},
};
constexpr int32_t kMinDbPacketRecordNumber = 0;
constexpr int32_t kMaxDbPacketRecordNumber = INT32_MAX;

// The fields each forwarder keeps of a DbPacket; fields after them are
// ignored (the MQTT forwarder still relays the whole text where it sends the
// row unchanged).
constexpr size_t kHttpDbPacketFields = 50;
constexpr size_t kMqttDbPacketFields = 130;

// Read time kept of a DbPacket for the acknowledgement.
constexpr size_t kMaxDbPacketReadTime = 199;

// A record number as a DbPacket carries it: the whole text is decimal digits
// (no sign, no blanks, nothing after them) of a value up to INT32_MAX. False
// leaves *number as it was.
bool ReadRecordNumber(const std::string& text, int32_t* number);

// Joins `values` into *packet and reads the record number at
// `number_position` (counted from 0) into *record_number. False, with *why
// and nothing else written, when there are more than kMaxDbPacketValues
// values, a value over kMaxDbPacketValue characters, a packet over
// kMaxDbPacket characters, or no record number at `number_position`.
bool WriteDbPacket(const std::vector<std::string>& values, size_t number_position,
                   std::string* packet, int32_t* record_number, std::string* why);

// A DbPacket as a forwarder reads it.
struct DbPacket {
    RecordTokens values;        // the fields kept, counted from 0 (the start mark)
    int32_t record_number = 0;  // as written
    std::string read_time;      // the first kMaxDbPacketReadTime characters

    // The record number as the acknowledgement carries it (modulo 65536).
    uint16_t RecordNumber16() const { return static_cast<uint16_t>(record_number); }
};

// Reads `text` (without a NUL) as a forwarder that keeps `max_fields` fields
// (kHttpDbPacketFields or kMqttDbPacketFields): its first `max_fields`
// comma-separated fields, the record number at `number_position` and the
// read time at `time_position`. False, with *why, for a text the collector
// cannot have written: over kMaxDbPacket characters, a kept field over
// kMaxDbPacketValue characters, or no record number at `number_position`.
bool ReadDbPacket(const std::string& text, size_t max_fields, size_t number_position,
                  size_t time_position, DbPacket* packet, std::string* why);

}  // namespace gw::records
