/*
 * Gives the forwarders list-file reading, sleeping, time stamps, strict number parsing, rounding
 * and the decoding of network events. The functions share no state of their own; they take text or
 * numbers and hand back a result, printing progress as they go. The parsers clear errno, convert,
 * and then test errno and the end pointer, an order their failure checks depend on. TimeConversion
 * builds on the strict integer parser, and texts from outside pass through ShownText before most
 * of the messages that quote them.
 */
#include "forwarding/shared_utilities.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "common/log.h"
#include "common/number_parse.h"
#include "common/time_utils.h"
#include "common/unique_handle.h"
#include "common/visible_text.h"

namespace gw::fwd {

namespace {

// One entry of a list file from one piece of a line (at most 499 characters).
// Returns false for a comment piece, which gives no entry.
bool EntryFromPiece(const std::string& piece, std::string* entry) {
    // For example, "  SiteID \t# note" gives "SiteID": leading blanks are skipped, copying stops
    // at '#', and the blanks before it are trimmed last. A blank line returns true with an empty
    // entry, so it still takes a place in the list.
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) {
        ++i;
    }
    if (i < piece.size() && piece[i] == '#') {
        return false;
    }
    std::string text;
    while (i < piece.size() && piece[i] != '\n' && piece[i] != '#' && text.size() < kListEntryMax) {
        text.push_back(piece[i]);
        ++i;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    *entry = text;
    return true;
}

}  // namespace

int ParseContentFromConfigFile(std::vector<std::string>* entries, const std::string& path,
                               size_t max_entries) {
    if (entries == nullptr) {
        fprintf(stderr, "The string names contains a NULL value\n");
        fprintf(stderr, "Returning Failure from function ParseNameValuePairFromConfig\n");
        return -1;
    }
    const gw::UniqueFile file(fopen(path.c_str(), "r"));
    if (!file) {
        fprintf(stderr, "Unable to open the configuration file '%s'\n", path.c_str());
        fprintf(stderr, "Returning Failure from function ParseNameValuePairFromConfig\n");
        return -1;
    }
    printf("Configuration file '%s' opened successfully\n", path.c_str());
    // Cleared after the file has opened, so a failed open leaves the caller's old list intact.
    entries->clear();
    // Pieces of at most 499 characters, each ending at a line end at the
    // latest, as a 500-byte line buffer reads them.
    char buffer[kListEntryMax + 1];
    bool warned = false;
    while (fgets(buffer, sizeof(buffer), file.get()) != nullptr) {
        std::string entry;
        // Comment pieces are dropped before the limit is tested, so they neither use up
        // `max_entries` nor trigger the warning.
        if (!EntryFromPiece(buffer, &entry)) {
            continue;
        }
        if (entries->size() >= max_entries) {
            if (!warned) {
                fprintf(stderr, "'%s' holds more than %zu entries; the rest are ignored\n",
                        path.c_str(), max_entries);
                warned = true;
            }
            // Reading goes on to the end of the file, but `warned` keeps the message to one
            // however many entries are dropped.
            continue;
        }
        entries->push_back(entry);
    }
    fprintf(stderr, "Returning Success from function ParseNameValuePairFromConfig\n");
    return static_cast<int>(entries->size());
}

void millisecond_sleep(uint32_t milliseconds) {
    struct timespec sleep_time;
    // nanosleep rejects a tv_nsec of 1000000000 or more, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    sleep_time.tv_sec = milliseconds / 1000;
    sleep_time.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    printf("slptm.tv_sec = %ld\n", static_cast<long>(sleep_time.tv_sec));
    printf("slptm.tv_nsec = %ld\n", sleep_time.tv_nsec);
    printf("Sleeping for %u milliseconds\n", milliseconds);
    if (nanosleep(&sleep_time, nullptr) != 0) {
        // Saved at once, because the calls that build the message may change errno.
        int err = errno;
        printf(
            "FILE:%s:LINE:%d:FUNCTION:%s: => Error: 'nanosleep' sleep Failed : %s : Error "
            "Number:%d\n",
            "SharedUtilities", __LINE__, __func__, strerror(err), err);
    }
}

std::string read_timestamp(size_t size) {
    const time_t now = time(nullptr);
    struct tm local;
    // Without a local time the stamp is the epoch's, recognisably wrong
    // rather than missing.
    std::string stamp = localtime_r(&now, &local) == nullptr ? std::string("01/01/1970 00:00:00")
                                                             : FormatDayFirst(local);
    // Size 0 is handled first because `size` - 1 would wrap to the largest size_t and cut nothing.
    // With size 11, the 19-character stamp keeps its 10 date characters.
    if (size == 0) {
        stamp.clear();
    } else if (stamp.size() > size - 1) {
        stamp.resize(size - 1);
    }
    printf("Success: Current System TimeStamp = %s\n", stamp.c_str());
    return stamp;
}

namespace {

// The strict rule of qv_strtol and qv_strtoll after the conversion: no range
// or conversion error (reported as strtol's), at least one digit, and nothing
// after the number.
template <typename Int>
bool WholeInteger(const char* text, const char* end, Int value) {
    // Relies on the caller having set errno to 0 before converting. The limits catch overflow in
    // either direction; an error with value 0 covers cases such as an invalid base.
    if ((errno == ERANGE &&
         (value == std::numeric_limits<Int>::max() || value == std::numeric_limits<Int>::min())) ||
        (errno != 0 && value == 0)) {
        perror("strtol");
        printf("strtol error\n");
        return false;
    }
    // An empty text or one like "abc" ends here, since the conversion did not move past its start.
    if (end == text) {
        printf("No digits were found\n");
        return false;
    }
    // "12" passes and "12x" fails, as `end` then points at the 'x'.
    return *end == '\0';
}

}  // namespace

std::string ShownText(const std::string& text) {
    return VisibleText(text, kShownTextChars);
}

// The text "-1" gives the same result as a failure, so callers can tell the two apart only where
// negative numbers are not expected.
int32_t qv_strtol(const char* text, int16_t base) {
    if (text == nullptr) {
        return -1;
    }
    printf("pc8_StrVal : %s\n", ShownText(text).c_str());
    char* end = nullptr;
    // A successful conversion does not reset errno, so an older error would otherwise make
    // WholeInteger reject a valid 0.
    errno = 0;
    // The board's strtol: `long` is 32 bits there.
    const int32_t value = StrToLong32(text, &end, base);
    if (!WholeInteger(text, end, value)) {
        return -1;
    }
    printf("Converted Value = %ld\n", static_cast<long>(value));
    return value;
}

int64_t qv_strtoll(const char* text, int16_t base) {
    if (text == nullptr) {
        return -1;
    }
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, base);
    if (!WholeInteger(text, end, value)) {
        return -1;
    }
    printf("Converted Value = %lld\n", value);
    return value;
}

namespace {

// The strict text-to-number rule of qv_strtof and qv_strtod: the whole text
// must be the number; -1 otherwise. Both report a range error as "strtof".
template <typename Real>
Real StrictReal(const char* text, Real (*convert)(const char*, char**)) {
    if (text == nullptr) {
        return -1;
    }
    char* end = nullptr;
    errno = 0;
    Real value = convert(text, &end);
    // The range depends on the type: "1e50" overflows a float and gives -1, but is an ordinary
    // double.
    if (errno == ERANGE) {
        perror("strtof");
        printf("strtof error\n");
        return -1;
    }
    // There is no test for missing digits, which is why an empty text passes with 0: `end` already
    // stands on its NUL.
    if (*end != '\0') {
        return -1;
    }
    printf("Converted Value = %f\n", static_cast<double>(value));
    return value;
}

}  // namespace

float qv_strtof(const char* text) {
    return StrictReal<float>(text, strtof);
}

double qv_strtod(const char* text) {
    return StrictReal<double>(text, strtod);
}

void ReplaceUnderscoreWithHyphen(std::string& text) {
    for (char& c : text) {
        if (c == '_') {
            c = '-';
        }
    }
}

int TimeConversion(const std::string& text, size_t size, std::string* out) {
    if (out == nullptr) {
        return -1;
    }
    // "dd/mm/yyyy HH:MM:SS[,more]": what follows a comma is not part of it.
    const std::string stamp = text.substr(0, text.find(','));
    const size_t blank = stamp.find(' ');
    if (blank == std::string::npos) {
        printf("Time conversion: '%s' has no time of day\n", ShownText(stamp).c_str());
        return -1;
    }
    const std::string date = stamp.substr(0, blank);
    const std::string time_of_day = stamp.substr(blank + 1);
    const size_t first = date.find('/');
    // A missing first '/' is carried over into `second`, so the one test below covers both
    // separators.
    const size_t second = first == std::string::npos ? first : date.find('/', first + 1);
    if (second == std::string::npos) {
        printf("Time conversion: '%s' is not day/month/year\n", ShownText(date).c_str());
        return -1;
    }
    const std::string day = date.substr(0, first);
    const std::string month = date.substr(first + 1, second - first - 1);
    const std::string year = date.substr(second + 1);
    printf("Time=%s,day=%s,month=%s,year=%s\n", ShownText(time_of_day).c_str(),
           ShownText(day).c_str(), ShownText(month).c_str(), ShownText(year).c_str());
    const int32_t full_year = qv_strtol(year.c_str(), 10);
    // Catches a failed parse and a negative year alike. `out` has not been written yet, so a
    // failing call leaves it unchanged.
    if (full_year < 0) {
        printf("Time conversion: year '%s' is not a whole number\n", ShownText(year).c_str());
        return -1;
    }
    const int32_t converted_year = full_year % 100;
    printf("i32_ConvertedYear=%d\n", converted_year);
    // Day, month and time are copied as text, without a range check; the year alone is
    // reformatted, so 2005 comes out as "5" with no leading zero.
    std::string converted =
        day + "/" + month + "/" + std::to_string(converted_year) + " " + time_of_day;
    if (size == 0) {
        converted.clear();
    } else if (converted.size() > size - 1) {
        converted.resize(size - 1);
    }
    printf("Converted Time = %s\n", ShownText(converted).c_str());
    *out = converted;
    return 0;
}

float RoundOffFractionalPart(float value) {
    // To the nearest hundredth, halves away from 0: the half is added to the
    // hundredths and the rest cut off before dividing back.
    float rounded = 0.0f;
    // floor and ceil both cut towards 0 here: 1.236 becomes 124.1, then 124 and 1.24, while -1.236
    // becomes -124.1, then -124 and -1.24.
    if (value >= 0.0f) {
        rounded = std::floor(value * 100.0f + 0.5f) / 100.0f;
    } else if (value < 0.0f) {
        rounded = std::ceil(value * 100.0f - 0.5f) / 100.0f;
    }  // not a number: neither comparison holds, 0
    printf("Rounded Fraction = %f\n", static_cast<double>(rounded));
    return rounded;
}

int NetworkEventState(const std::string& message) {
    // The payload may carry its terminating NUL: the text ends there.
    const std::string text = message.substr(0, message.find('\0'));
    size_t start = 0;
    // Steps over four commas, leaving `start` on the fifth field. A text that ends with its fourth
    // comma has an empty fifth field and gives 0, not -1.
    for (int field = 0; field < 4; ++field) {
        start = text.find(',', start);
        if (start == std::string::npos) {
            return -1;
        }
        ++start;
    }
    // Without a further comma the count is npos - start, which is still longer than the rest, so
    // substr takes everything to the end.
    std::string value = text.substr(start, text.find(',', start) - start);
    // The length test keeps a lone quote, which is both front and back, from making size() - 2
    // wrap around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    // The comparison is exact: "up" or " UP" counts as down.
    return value == "UP" ? 1 : 0;
}

void ReportNetworkFlags(const char* record, int up, int down) {
    char line[200];
    snprintf(line, sizeof(line), "parsed %s.c8_NWKUPFlag = <%d>,    parsed %s.c8_NWKDNFlag = <%d>",
             record, up, record, down);
    printf("%s\n", line);
    FileLogger(line);
}

}  // namespace gw::fwd
