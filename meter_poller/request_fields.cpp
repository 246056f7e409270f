/*
 * Splits a request payload into fields and judges its form by their count alone, never by what the
 * fields hold.
 */
#include "meter_poller/request_fields.h"

#include <cstdint>

#include "records/record_tokens.h"

namespace gw::meter {

size_t RequestFieldCount(const std::string& payload) {
    std::vector<std::string> fields = records::SplitFields(payload);
    // An end mark joined to the last value, as in "10,20>", is no field of its own: that value
    // still counts.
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
