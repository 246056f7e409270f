/*
 * Reads "name = value" lines from a configuration file into two parallel arrays of fixed-size
 * slots, where the same index holds a name and its value. Each line is split at its first '=',
 * trimmed and stored; comment lines and lines without '=' take no slot. The result is the number
 * of pairs stored, or -1 when an array is null or the file can't be opened.
 */
#include "common/name_value_parser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/root_path.h"
#include "common/unique_handle.h"

namespace {

// A terminating zero is not a blank, so the forward skips below stop at the end of the line.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Copies [begin, end) without trailing blanks and tabs into a slot.
void StoreTrimmed(const char* begin, const char* end, char* slot) {
    // The bound is tested first, so an all-blank range shrinks to an empty text without reading
    // before `begin`.
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    size_t length = static_cast<size_t>(end - begin);
    // Leaves one byte of the slot for the terminating zero.
    if (length > static_cast<size_t>(kNameValueSlotSize - 1)) {
        length = kNameValueSlotSize - 1;
    }
    std::memcpy(slot, begin, length);
    slot[length] = '\0';
}

}  // namespace

int ParseContentFromConfig(char (*names)[kNameValueSlotSize], char (*values)[kNameValueSlotSize],
                           const char* path, int capacity) {
    if (names == nullptr) {
        std::fprintf(stderr, "The string names contains a NULL value\n");
        std::fprintf(stderr, "Returning Failure from function ParseContentFromConfig\n");
        return -1;
    }
    if (values == nullptr) {
        std::fprintf(stderr, "The string values contains a NULL value\n");
        std::fprintf(stderr, "Returning Failure from function ParseContentFromConfig\n");
        return -1;
    }
    const char* shown = path != nullptr ? path : "";
    const gw::UniqueFile file(path != nullptr ? std::fopen(RootPath(path).c_str(), "r") : nullptr);
    if (!file) {
        std::fprintf(stderr, "Unable to open the configuration file '%s'\n", shown);
        std::fprintf(stderr, "Returning Failure from function ParseContentFromConfig\n");
        return -1;
    }
    std::printf("Configuration file '%s' opened successfully\n", shown);

    int count = 0;
    char line[kNameValueSlotSize];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        const char* p = line;
        while (IsBlank(*p)) {
            ++p;
        }
        if (*p == '#') {
            continue;
        }
        // Later '=' signs stay in the value: "a = b=c" gives "a" and "b=c".
        const char* equals = std::strchr(p, '=');
        if (equals == nullptr) {
            continue;
        }
        // Tested before storing, so a file with exactly `capacity` pairs brings no warning.
        if (count >= capacity) {
            // The caller's slots are full: stop instead of writing past them.
            std::fprintf(stderr,
                         "Too many name = value pairs in '%s': only the first %d are read\n", shown,
                         capacity);
            break;
        }
        StoreTrimmed(p, equals, names[count]);
        const char* value = equals + 1;
        while (IsBlank(*value)) {
            ++value;
        }
        // A '#' ends the value: "port = 1883  # local" stores "1883", as the blanks before the '#'
        // are trimmed.
        const char* end = value;
        while (*end != '\0' && *end != '\n' && *end != '#') {
            ++end;
        }
        StoreTrimmed(value, end, values[count]);
        ++count;
    }
    std::fprintf(stderr, "Returning Success from function ParseContentFromConfig\n");
    // Zero is a valid result for a file without pairs; repeated names each keep their own slot.
    return count;
}
