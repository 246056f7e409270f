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

size_t RequestFieldCount(const std::string& payload) {
    std::vector<std::string> fields = SplitFields(payload);
    if (!fields.empty() && fields.back() == ">")
        fields.pop_back();
    return fields.empty() ? 0 : fields.size() - 1;  // without the start mark
}

bool IsReadRequestForm(const std::string& payload) {
    return RequestFieldCount(payload) == 4;
}

bool IsWriteRequestForm(const std::string& payload) {
    return RequestFieldCount(payload) >= 7;
}

}  // namespace gw::meter
