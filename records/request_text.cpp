#include "records/request_text.h"

#include <cerrno>

#include "common/number_parse.h"

namespace gw::records {

namespace {

bool WholeNumber(const std::string& field, int32_t* value) {
    size_t begin = field.find_first_not_of(" \t");
    size_t end = field.find_last_not_of(" \t");
    if (begin == std::string::npos) {
        return false;
    }
    const std::string digits = field.substr(begin, end - begin + 1);
    const char first = digits[0];
    if (!(first == '-' || first == '+' || (first >= '0' && first <= '9'))) {
        return false;
    }
    errno = 0;
    char* stop = nullptr;
    const int32_t v = gw::StrToLong32(digits.c_str(), &stop, 10);
    if (errno == ERANGE || stop == digits.c_str() || *stop != '\0') {
        return false;
    }
    *value = v;
    return true;
}

}  // namespace

std::vector<int32_t> RequestNumbers(const std::string& payload, size_t max_numbers) {
    std::vector<int32_t> numbers;
    size_t start = payload.find(',');
    while (start != std::string::npos && numbers.size() < max_numbers) {
        const size_t next = payload.find(',', start + 1);
        const std::string field = payload.substr(
            start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
        int32_t value = 0;
        if (!WholeNumber(field, &value)) {
            break;
        }
        numbers.push_back(value);
        start = next;
    }
    return numbers;
}

}  // namespace gw::records
