#pragma once

#include <cstdint>
#include <string>

namespace gw {

// strtol / strtoul as the board's C library gives them, where `long` is 32
// bits, on every build. The texts read, the end pointer and errno follow the
// C functions exactly; only the range is 32 bits:
//  - StrToLong32 saturates at INT32_MIN / INT32_MAX with errno = ERANGE.
//  - StrToULong32 saturates at UINT32_MAX with errno = ERANGE when the digits
//    exceed 32 bits (also after a '-'); otherwise a leading '-' negates the
//    value modulo 2^32 ("-1" reads 4294967295).
// `end` may be null. errno is left untouched when the value is in range.
int32_t StrToLong32(const char* s, char** end, int base);
uint32_t StrToULong32(const char* s, char** end, int base);

// True when `text` is wholly a decimal number that a double holds finitely:
// an optional sign, digits with an optional decimal point, an optional
// exponent, and nothing before or after it (no blanks, no hexadecimal, no NaN
// or infinity, no value as large as 1e999). Its value goes to *value;
// *value and errno are left untouched otherwise.
bool WholeDecimal(const std::string& text, double* value);

// True when `text` is wholly a whole number from `lo` to `hi`: an optional
// sign, then decimal digits to its end (no blanks, nothing before or after,
// nothing read as 0 when there are no digits). Its value goes to *value;
// *value and errno are left untouched otherwise. Every reader of a number
// that comes from outside (a message, a command, a tool's argument) uses it.
bool WholeNumber(const std::string& text, int32_t lo, int32_t hi, int32_t* value);
inline bool WholeNumber(const std::string& text, int32_t* value) {
    return WholeNumber(text, INT32_MIN, INT32_MAX, value);
}

// The same without a sign: decimal digits only, of a value up to `max`.
bool WholeDigits(const std::string& text, uint32_t max, uint32_t* value);

}  // namespace gw
