#include "records/db_packet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/number_parse.h"

namespace gw::records {

namespace {

// The limits every DbPacket keeps, as one check for the writer and the
// reader alike.
bool WithinLimits(size_t text_length, size_t value_count, size_t longest_value, std::string* why) {
    if (value_count > kMaxDbPacketValues) {
        *why = std::to_string(value_count) + " values, more than " +
               std::to_string(kMaxDbPacketValues);
    } else if (longest_value > kMaxDbPacketValue) {
        *why = "a value of " + std::to_string(longest_value) + " characters, more than " +
               std::to_string(kMaxDbPacketValue);
    } else if (text_length > kMaxDbPacket) {
        *why =
            std::to_string(text_length) + " characters, more than " + std::to_string(kMaxDbPacket);
    } else {
        return true;
    }
    return false;
}

std::string NoNumberText(size_t position) {
    return "no record number at position " + std::to_string(position);
}

}  // namespace

bool ReadRecordNumber(const std::string& text, int32_t* number) {
    // The collector writes its ring numbers as bare digits: no sign, no blank.
    uint32_t digits = 0;
    if (!gw::WholeDigits(text, INT32_MAX, &digits)) {
        return false;
    }
    *number = static_cast<int32_t>(digits);
    return true;
}

bool WriteDbPacket(const std::vector<std::string>& values, size_t number_position,
                   std::string* packet, int32_t* record_number, std::string* why) {
    std::string joined;
    size_t longest = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) {
            joined += ",";
        }
        joined += values[i];
        longest = std::max(longest, values[i].size());
    }
    if (!WithinLimits(joined.size(), values.size(), longest, why)) {
        return false;
    }
    int32_t number = 0;
    if (number_position >= values.size() || !ReadRecordNumber(values[number_position], &number)) {
        *why = NoNumberText(number_position);
        return false;
    }
    *packet = std::move(joined);
    *record_number = number;
    return true;
}

bool ReadDbPacket(const std::string& text, size_t max_fields, size_t number_position,
                  size_t time_position, DbPacket* packet, std::string* why) {
    // The length first: a text far beyond the limit is not split at all.
    if (text.size() > kMaxDbPacket) {
        return WithinLimits(text.size(), 0, 0, why);
    }
    // The kept fields whole, so that the limits see what was sent; a value
    // holding commas makes more fields than the row has columns, and the
    // fields past the kept ones are ignored.
    RecordTokens values(text, max_fields, std::string::npos);
    size_t longest = 0;
    for (size_t i = 0; i < values.Count(); ++i) {
        longest = std::max(longest, values[i].size());
    }
    int32_t number = 0;
    if (!WithinLimits(text.size(), 0, longest, why)) {
        return false;
    }
    if (!ReadRecordNumber(values[number_position], &number)) {
        *why = NoNumberText(number_position);
        return false;
    }
    packet->values = std::move(values);
    packet->record_number = number;
    packet->read_time = packet->values[time_position].substr(0, kMaxDbPacketReadTime);
    return true;
}

}  // namespace gw::records
