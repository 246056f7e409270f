// Small stateless helpers of the forwarders (module SharedUtilities): the
// plain list-file reader of the JSON field orders, the idle sleep, the time
// stamp of log lines and acknowledgements, strict number parsers and the
// analog CSV character replacement.
//
// The four register word combiners (RegistersToUint32_1234 and friends) live
// once in the meter poller's library (records/register_values.h) and are
// used from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::fwd {

// Longest entry of a list file; a longer line arrives as several entries.
constexpr size_t kListEntryMax = 499;

// Reads a plain list file: one entry per line, leading and trailing blanks and
// tabs trimmed, a line whose first non-blank character is '#' skipped, text
// from a later '#' cut off, an empty line kept as an empty entry, a line of
// more than 499 characters taken in pieces of 499. A carriage return stays
// part of the entry. At most `max_entries` entries are stored (the excess is
// reported on standard error and ignored).
// Returns the number of entries stored, or -1 when `entries` is null or the
// file cannot be opened (nothing stored).
int ParseContentFromConfigFile(std::vector<std::string>* entries, const std::string& path,
                               size_t max_entries);

// Sleeps `milliseconds` in one nanosleep; an interrupted sleep returns early
// with a message.
void millisecond_sleep(uint32_t milliseconds);

// The current local time as "dd/mm/yyyy HH:MM:SS", cut to `size` - 1
// characters (the board's buffers hold `size` bytes with the NUL).
std::string read_timestamp(size_t size = 200);

// Strict base-N parse of a whole text to a 32-bit signed value; -1 on any
// failure (range, no digits, characters after the number).
int32_t qv_strtol(const char* text, int16_t base);
// The same for 64-bit values.
int64_t qv_strtoll(const char* text, int16_t base);
// Strict float parses; -1.0 on failure, 0.0 for an empty text.
float qv_strtof(const char* text);
double qv_strtod(const char* text);

// Replaces every '_' by '-' in place (analog values in the CSV form).
void ReplaceUnderscoreWithHyphen(std::string& text);

}  // namespace gw::fwd
