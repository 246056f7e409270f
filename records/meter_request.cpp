#include "records/meter_request.h"

#include "records/request_text.h"

namespace gw::records {

namespace {

constexpr size_t kWriteNumbers = 6;  // reply id, line, slave, fc, start, count
constexpr const char* kReadAllOpen = "\"<\",\t,";
constexpr const char* kReadAllClose = ",\">\"";

bool Refuse(std::string* why, const std::string& reason) {
    if (why != nullptr)
        *why = reason;
    return false;
}

}  // namespace

std::string WriteMeterWriteRequest(const MeterWriteRequest& r) {
    std::string text = "<";
    for (int32_t n : {r.reply_id, r.line, r.slave, r.function_code, r.start_register, r.count})
        text += "," + std::to_string(n);
    for (const std::string& value : r.values)
        text += "," + value;
    return text + ">";
}

std::optional<uint16_t> MeterWriteValue(const std::string& text) {
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long value = std::stoul(text, nullptr, 16);
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

bool ReadMeterWriteRequest(const std::string& payload, MeterWriteRequest* request,
                           std::string* why) {
    const std::string text = payload.substr(0, payload.find('\0'));
    const std::vector<int32_t> numbers = RequestNumbers(text, kWriteNumbers);
    if (numbers.size() != kWriteNumbers)
        return Refuse(why, "not a write request: six whole numbers must follow the start mark");
    // The values follow the start mark and the six numbers, each after its ",".
    size_t begin = 0;
    for (size_t i = 0; i < 1 + kWriteNumbers; ++i)
        begin = text.find(',', begin) + 1;
    std::vector<std::string> values;
    for (size_t comma; (comma = text.find(',', begin)) != std::string::npos; begin = comma + 1)
        values.push_back(text.substr(begin, comma - begin));
    values.push_back(text.substr(begin));
    if (values.empty() || values.back().empty() || values.back().back() != '>')
        return Refuse(why, "no value closed by the end mark");
    values.back().pop_back();
    for (size_t i = 0; i < values.size(); ++i) {
        if (!MeterWriteValue(values[i])) {
            return Refuse(why,
                          "value field " + std::to_string(i + 1) + " is not hexadecimal 0..FFFF");
        }
    }
    MeterWriteRequest read;
    read.reply_id = numbers[0];
    read.line = numbers[1];
    read.slave = numbers[2];
    read.function_code = numbers[3];
    read.start_register = numbers[4];
    read.count = numbers[5];
    read.values = std::move(values);
    *request = std::move(read);
    return true;
}

std::string WriteReadAllRequest(int32_t request_id) {
    return kReadAllOpen + std::to_string(request_id) + kReadAllClose;
}

std::optional<int32_t> ReadReadAllRequest(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    const std::string open = kReadAllOpen;
    const std::string close = kReadAllClose;
    if (text.size() < open.size() + close.size() || text.compare(0, open.size(), open) != 0 ||
        text.compare(text.size() - close.size(), close.size(), close) != 0) {
        return std::nullopt;
    }
    // The id field, with its "," after it, is a request text's number.
    const std::string id = text.substr(open.size(), text.size() - open.size() - close.size());
    const std::vector<int32_t> numbers = RequestNumbers("<," + id + ",>", 1);
    if (numbers.size() != 1 || id.find(',') != std::string::npos)
        return std::nullopt;
    return numbers[0];
}

}  // namespace gw::records
