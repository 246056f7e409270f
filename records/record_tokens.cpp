/*
 * Cuts comma-separated text into fields and reads single fields as integers, floats or times.
 * RecordTokens splits once, at construction, and its lookups then only index the stored fields.
 * WrittenFloat and EpochFromReadTime report a refused text through their return value and leave
 * the output alone, whereas LeadingInteger has no way to signal one.
 */
#include "records/record_tokens.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/number_parse.h"

namespace gw::records {

namespace {
// operator[] returns a reference, so a position past the end needs an object that outlives the
// call.
const std::string kEmpty;
}

std::vector<std::string> SplitFields(const std::string& text, size_t max_fields,
                                     size_t max_length) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The limit ends the loop with the remaining text unread: "a,b,c" with a limit of 2 gives "a"
    // and "b", and a limit of 0 gives no field at all.
    while (fields.size() < max_fields) {
        const size_t comma = text.find(',', start);
        std::string field =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field.size() > max_length) {
            field.resize(max_length);
        }
        fields.push_back(std::move(field));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return fields;
}

RecordTokens::RecordTokens(const std::string& record, size_t max_tokens, size_t max_length)
    : tokens_(SplitFields(record, max_tokens, max_length)) {}

const std::string& RecordTokens::operator[](size_t position) const {
    return position < tokens_.size() ? tokens_[position] : kEmpty;
}

int32_t LeadingInteger(const std::string& text) {
    return StrToLong32(text.c_str(), nullptr, 10);
}

bool WrittenFloat(const std::string& text, float* value) {
    if (text == "inf" || text == "-inf") {
        *value = text[0] == '-' ? -HUGE_VALF : HUGE_VALF;
        return true;
    }
    double parsed = 0.0;
    // The range is tested before the cast because converting a double beyond the range of float is
    // undefined behaviour.
    if (!gw::WholeDecimal(text, &parsed) || std::fabs(parsed) > FLT_MAX) {
        return false;
    }
    *value = static_cast<float>(parsed);
    return true;
}

bool EpochFromReadTime(const std::string& read_time, int64_t* epoch) {
    // Eighteen digits always fit in 64 bits, so strtoll below cannot overflow; a longer run of
    // digits is tried as a date instead.
    bool all_digits = !read_time.empty() && read_time.size() <= 18;
    for (char c : read_time) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            all_digits = false;
            break;
        }
    }
    if (all_digits) {
        *epoch = strtoll(read_time.c_str(), nullptr, 10);
        printf("Unix Timestamp: %lld\n", static_cast<long long>(*epoch));
        return true;
    }
    // Zeroed first because strptime sets only the fields its format names, while mktime reads
    // others too.
    struct tm broken_down = {};
    const char* end = strptime(read_time.c_str(), "%Y-%m-%d %H:%M:%S", &broken_down);
    if (end == nullptr) {
        printf("Invalid date format\n");
        return false;
    }
    broken_down.tm_isdst = -1;  // let the zone decide daylight saving
    time_t seconds = mktime(&broken_down);
    if (seconds == static_cast<time_t>(-1)) {
        printf("Invalid date format\n");
        return false;
    }
    *epoch = static_cast<int64_t>(seconds);
    printf("Unix Timestamp: %lld\n", static_cast<long long>(*epoch));
    return true;
}

}  // namespace gw::records
