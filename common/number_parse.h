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

}  // namespace gw
