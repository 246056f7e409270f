// The DbPacket: the collector's oldest unsent row of one source, its column
// values joined with "," (nothing before the first or after the last, nothing
// quoted or escaped), published without a NUL on the source's packet topic.
// The collector writes it; both forwarders read it back, taking the record
// number and the read time from the positions their configuration names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_tokens.h"

namespace gw::records {

// Limits of a DbPacket: its values, each value and the whole text.
constexpr size_t kMaxDbPacketValues = 50;
constexpr size_t kMaxDbPacketValue = 1999;
constexpr size_t kMaxDbPacket = 2047;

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
    RecordTokens values;        // the values, counted from 0 (the start mark)
    int32_t record_number = 0;  // as written
    std::string read_time;      // the first kMaxDbPacketReadTime characters

    // The record number as the acknowledgement carries it (modulo 65536).
    uint16_t RecordNumber16() const { return static_cast<uint16_t>(record_number); }
};

// Reads `text` (without a NUL): its values, the record number at
// `number_position` and the read time at `time_position`. False, with *why,
// for a text the collector cannot have written: over kMaxDbPacket characters,
// more than kMaxDbPacketValues values, a value over kMaxDbPacketValue
// characters, or no record number at `number_position`.
bool ReadDbPacket(const std::string& text, size_t number_position, size_t time_position,
                  DbPacket* packet, std::string* why);

}  // namespace gw::records
