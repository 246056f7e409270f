#include "meter_poller/request_fields.h"

#include <cstdint>

#include "common/number_parse.h"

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
    return StrToLong32(fields[index].c_str(), nullptr, 10);
}

}  // namespace gw::meter
