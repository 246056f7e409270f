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

#include "common/visible_text.h"

namespace gw::fwd {

// Characters of a received text (a payload, a topic, a server's answer, a
// document or value built from them) that the forwarders print or log, as
// the other daemons cut theirs.
constexpr size_t kShownTextChars = gw::kShownReceivedChars;

// A received text as the forwarders print and log it: every byte that is not
// printable ASCII as \xNN (terminal escapes, line ends and all), cut after
// kShownTextChars characters with "...".
std::string ShownText(const std::string& text);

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

// The health record's time in its short form: "day/month/year time[,more]"
// becomes "day/month/<year modulo 100> time" (07/03/2024 09:05:01 gives
// 07/03/24 09:05:01, 2005 gives 5), cut to `size` - 1 characters. 0, or -1
// (nothing written) when the text lacks the blank, a part of the date, or a
// year that is a whole number.
int TimeConversion(const std::string& text, size_t size, std::string* out);

// `value` rounded to two decimal places, halves away from 0 (1.234 gives
// 1.23, 1.235 about 1.24, -1.236 -1.24), in single precision; 0 for a value
// that is not a number.
float RoundOffFractionalPart(float value);

// A network event text (such as <,EVT,1,time,"UP",>): 1 when its fifth
// comma-separated field, without the double quotes around it, reads "UP"; 0
// for any other text; -1 when there is no fifth field.
int NetworkEventState(const std::string& message);

// Prints and logs the two network flags as CheckNWKEvent leaves them;
// `record` names the flag record in the line (QuenbyFlags, OstrelFlags).
void ReportNetworkFlags(const char* record, int up, int down);

// CheckNWKEvent: sets the WAN flags from a network event text, "UP" up and
// any other text down; a text without a fifth field changes nothing. The two
// forwarders keep their flags in their own types.
template <typename Flag>
void CheckNWKEvent(const std::string& message, Flag& up, Flag& down, const char* record) {
    const int state = NetworkEventState(message);
    if (state < 0) {
        return;
    }
    up = state == 1 ? 1 : 0;
    down = state == 1 ? 0 : 1;
    ReportNetworkFlags(record, state == 1 ? 1 : 0, state == 1 ? 0 : 1);
}

}  // namespace gw::fwd
