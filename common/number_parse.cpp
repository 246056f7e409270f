/*
 * Reads numbers from text in two layers: converters that hold strtoll and strtoull results to 32
 * bits, and strict readers that accept a text only when the whole of it is a number. The integer
 * readers check the characters first, then call a converter and learn of an overflow through
 * errno. The converters leave errno alone for a value in range, so those readers clear it before
 * the call and put the caller's value back afterwards.
 */
#include "common/number_parse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace gw {

int32_t StrToLong32(const char* s, char** end, int base) {
    const int saved = errno;
    errno = 0;
    const long long v = std::strtoll(s, end, base);
    const int err = errno;
    // The caller's errno returns before the range checks, so a value that fits leaves no trace.
    // "3000000000" is no error for the 64-bit call, which is why ERANGE is set by hand below.
    errno = saved;
    if (v > INT32_MAX) {
        errno = ERANGE;
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        errno = ERANGE;
        return INT32_MIN;
    }
    if (err != 0) {
        errno = err;  // EINVAL for a base the C library refuses
    }
    return static_cast<int32_t>(v);
}

uint32_t StrToULong32(const char* s, char** end, int base) {
    const int saved = errno;
    errno = 0;
    char* stop = nullptr;
    std::strtoull(s, &stop, base);  // where the number ends, and whether there is one
    const int err = errno;
    errno = saved;
    if (end != nullptr) {
        *end = stop;
    }
    if (stop == s) {
        if (err != 0) {
            errno = err;
        }
        return 0;
    }
    // The magnitude is read without the sign so that its 32-bit range is
    // checked before a '-' negates it, as the 32-bit C library does.
    const char* p = s;
    // strtoull would take blanks and sign itself; stepping over both leaves the second call the
    // bare magnitude.
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, base);
    const bool overflow = errno == ERANGE || magnitude > UINT32_MAX;
    errno = saved;
    if (overflow) {
        errno = ERANGE;
        return UINT32_MAX;
    }
    const uint32_t u = static_cast<uint32_t>(magnitude);
    // "-1" gives 0 - 1 = 4294967295; "-4294967297" has already saturated above.
    return negative ? 0u - u : u;
}

bool WholeDecimal(const std::string& text, double* value) {
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
    if (mantissa == 0) {
        return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    if (i != n) {
        return false;
    }
    // The grammar above leaves strtod nothing but the number itself; what is
    // left to refuse is a value too large for a double.
    const int saved = errno;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    errno = saved;
    // Only the large end is refused: 1e999 becomes infinity, while 1e-999 stays finite and passes.
    if (end != text.c_str() + n || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

bool WholeNumber(const std::string& text, int32_t lo, int32_t hi, int32_t* value) {
    const size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() == first || text.find_first_not_of("0123456789", first) != std::string::npos) {
        return false;
    }
    const int saved = errno;
    errno = 0;
    const int32_t parsed = StrToLong32(text.c_str(), nullptr, 10);
    // The range check alone would miss this: "2147483648" saturates to 2147483647, which is within
    // a `hi` of INT32_MAX.
    const bool overflow = errno == ERANGE;
    errno = saved;
    if (overflow || parsed < lo || parsed > hi) {
        return false;
    }
    *value = parsed;
    return true;
}

bool WholeDigits(const std::string& text, uint32_t max, uint32_t* value) {
    // A sign must stop here, since StrToULong32 would read "-1" as 4294967295.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int saved = errno;
    errno = 0;
    const uint32_t parsed = StrToULong32(text.c_str(), nullptr, 10);
    const bool overflow = errno == ERANGE;
    errno = saved;
    if (overflow || parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace gw
