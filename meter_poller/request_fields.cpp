#include "meter_poller/request_fields.h"

#include <cctype>
#include <cstdint>

namespace gw::meter {

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        size_t comma = text.find(',', begin);
        fields.push_back(
            text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return fields;
}

int32_t FieldInt(const std::vector<std::string>& fields, size_t index) {
    if (index >= fields.size())
        return 0;
    const std::string& f = fields[index];
    size_t i = 0;
    while (i < f.size() && std::isspace(static_cast<unsigned char>(f[i])))
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == '-' || f[i] == '+'))
        negative = f[i++] == '-';
    int64_t value = 0;
    for (; i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])); ++i) {
        value = value * 10 + (f[i] - '0');
        if (value > INT64_C(2147483648))
            value = INT64_C(2147483648);
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace gw::meter
