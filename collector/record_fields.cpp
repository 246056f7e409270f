/*
 * Turns a missing or malformed field into a usable value instead of an error: the empty text for
 * an absent field reads as 0.
 */
#include "collector/record_fields.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

std::string FieldAt(const std::vector<std::string>& fields, size_t n) {
    // Without the test for 0, the unsigned n - 1 would wrap to a huge index.
    if (n == 0 || n > fields.size())
        return std::string();
    return fields[n - 1];
}

int32_t FieldToInt(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' ||
                                field[i] == '\r' || field[i] == '\v' || field[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) {
        value = value * 10 + (field[i] - '0');
        // Capping after each digit keeps a long digit run from overflowing 64 bits; the cap is
        // INT32_MAX + 1 so that "-2147483648" still reads exactly.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
        ++i;
    }
    if (negative)
        value = -value;
    // An unsigned "2147483648" passes the loop's cap and becomes 2147483647 here.
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<int32_t>(value);
}
