/*
 * Writes and reads comma-separated number requests. The reader walks from comma to comma, stops at
 * the first field it cannot accept, and then judges whether the end mark follows directly.
 */
#include "records/request_text.h"

#include "common/number_parse.h"

namespace gw::records {

std::string WriteRequestText(const std::vector<int64_t>& numbers) {
    // An empty list gives "<,>", which reads back as closed with no numbers.
    std::string text = "<,";
    for (int64_t n : numbers) {
        text += std::to_string(n) + ",";
    }
    return text + ">";
}

RequestText ReadRequestText(const std::string& payload, size_t max_numbers) {
    RequestText request;
    const std::string text = payload.substr(0, payload.find('\0'));
    size_t comma = text.find(',');
    if (comma == std::string::npos || text.compare(0, comma, "<") != 0) {
        return request;
    }
    while (request.numbers.size() < max_numbers) {
        const size_t next = text.find(',', comma + 1);
        if (next == std::string::npos) {
            break;  // the last field is followed by no ",": never a number
        }
        int32_t value = 0;
        if (!gw::WholeNumber(text.substr(comma + 1, next - comma - 1), &value)) {
            break;
        }
        request.numbers.push_back(value);
        comma = next;
    }
    // Here comma still marks the end of the last accepted number, so a rejected field or numbers
    // beyond max_numbers leave closed false.
    request.closed = text.compare(comma + 1, std::string::npos, ">") == 0;
    return request;
}

std::vector<int32_t> RequestNumbers(const std::string& payload, size_t max_numbers) {
    return ReadRequestText(payload, max_numbers).numbers;
}

}  // namespace gw::records
