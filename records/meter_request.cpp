/*
 * Builds and parses two comma-separated request texts, the meter write request and the READALL
 * request. ReadMeterWriteFields cuts its text at the commas first, then checks the start mark, the
 * six numbers and the values from left to right; the first fault leaves through Refuse together
 * with what was read until then. ReadMeterWriteRequest reduces that reading to a yes or no. Both
 * parsers pass their decimal fields through WholeNumber, so one number rule holds for both forms.
 */
#include "records/meter_request.h"

#include <utility>

#include "records/request_text.h"

namespace gw::records {

namespace {

constexpr size_t kWriteNumbers = 6;  // reply id, line, slave, fc, start, count
constexpr const char* kReadAllOpen = "\"<\",\t,";
constexpr const char* kReadAllClose = ",\">\"";
constexpr const char* kNotWriteFormWhy =
    "not a write request: six whole numbers must follow the start mark";
constexpr const char* kNoValueWhy = "no value to write";

// Moves the caller's reading out, so the caller must return the result at once. The numbers and
// values already stored in `read` travel with the refusal.
MeterWriteReading Refuse(MeterWriteReading& read, MeterWriteFault fault, std::string why) {
    read.fault = fault;
    read.why = std::move(why);
    return std::move(read);
}

// One field as a request text's number: whole, by the strict number rule.
std::optional<int32_t> WholeNumber(const std::string& field) {
    // A comma would make the wrapped text below hold more than one field. ReadMeterWriteFields has
    // already cut at commas, so this matters for ReadReadAllRequest, where "1,2" may stand between
    // the marks.
    if (field.find(',') != std::string::npos)
        return std::nullopt;
    const std::vector<int32_t> numbers = RequestNumbers("<," + field + ",>", 1);
    if (numbers.size() != 1)
        return std::nullopt;
    return numbers[0];
}

}  // namespace

std::string WriteMeterWriteRequest(const MeterWriteRequest& r) {
    std::string text = "<";
    // The order here is the order in which ReadMeterWriteFields assigns numbers[0] to numbers[5];
    // change both together.
    for (int32_t n : {r.reply_id, r.line, r.slave, r.function_code, r.start_register, r.count})
        text += "," + std::to_string(n);
    // Values go out as they stand, checked neither against MeterWriteValue nor against the count.
    // Without values the text ends after the count, as in "<,1,2,3,6,100,1>", which the reader
    // refuses with kNoValue.
    for (const std::string& value : r.values)
        text += "," + value;
    return text + ">";
}

std::optional<uint16_t> MeterWriteValue(const std::string& text) {
    // These tests must come before std::stoul, which throws on text without digits and would
    // accept blanks, a sign or "0x". Eight digits are at most FFFFFFFF, which fits an unsigned
    // long.
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long value = std::stoul(text, nullptr, 16);
    // Leading zeros do not count against the value: "0000FFFF" gives 65535, while "10000" is
    // refused.
    if (value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

MeterWriteReading ReadMeterWriteFields(const std::string& payload) {
    MeterWriteReading read;
    const std::string text = payload.substr(0, payload.find('\0'));
    std::vector<std::string> fields;  // split at every ",", empty fields kept
    // At least one field is stored even for an empty payload, so fields[0] below exists.
    for (size_t begin = 0;;) {
        const size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    if (fields[0] != "<")
        return Refuse(read, MeterWriteFault::kNotWriteForm, kNotWriteFormWhy);
    int32_t numbers[kWriteNumbers];
    for (size_t i = 0; i < kWriteNumbers; ++i) {
        // The offset of 1 skips the start mark in fields[0].
        if (1 + i >= fields.size())
            return Refuse(read, MeterWriteFault::kNotWriteForm, kNotWriteFormWhy);
        std::string field = fields[1 + i];
        // The count may end the text, closed by the end mark or not: no value follows.
        if (i + 1 == kWriteNumbers && 1 + i + 1 == fields.size() && !field.empty() &&
            field.back() == '>') {
            field.pop_back();
        }
        const std::optional<int32_t> number = WholeNumber(field);
        if (!number)
            return Refuse(read, MeterWriteFault::kNotWriteForm, kNotWriteFormWhy);
        numbers[i] = *number;
    }
    // Copied only once all six have parsed, so a kNotWriteForm reading keeps the zeros of a fresh
    // request.
    read.request.reply_id = numbers[0];
    read.request.line = numbers[1];
    read.request.slave = numbers[2];
    read.request.function_code = numbers[3];
    read.request.start_register = numbers[4];
    read.request.count = numbers[5];
    const size_t first = 1 + kWriteNumbers;
    if (fields.size() == first)
        return Refuse(read, MeterWriteFault::kNoValue, kNoValueWhy);
    for (size_t i = first; i < fields.size(); ++i) {
        const std::string n = std::to_string(i - first + 1);
        const std::string& field = fields[i];
        // An empty field, or the end mark alone, ends the values: nothing
        // when it is the first.
        if (field.empty() || field == ">") {
            if (i == first)
                return Refuse(read, MeterWriteFault::kNoValue, kNoValueWhy);
            return Refuse(read, MeterWriteFault::kEmptyValue, "value field " + n + " is empty");
        }
        // Only the last field may lose a ">"; an earlier "5>" keeps it and fails the hexadecimal
        // test. back() has a character to read because empty fields have returned above.
        const bool last = i + 1 == fields.size();
        const bool closed = last && field.back() == '>';
        const std::string value = closed ? field.substr(0, field.size() - 1) : field;
        if (!MeterWriteValue(value)) {
            return Refuse(read, MeterWriteFault::kNotHexValue,
                          "value field " + n + " is not hexadecimal 0..FFFF");
        }
        // Stored before the end mark is tested, so that a kNoEndMark reading still holds its last
        // value.
        read.request.values.push_back(value);
        if (last && !closed) {
            return Refuse(read, MeterWriteFault::kNoEndMark,
                          "value field " + n + " is not closed by the end mark");
        }
    }
    // A reading starts out as kNotWriteForm, so success has to be set explicitly.
    read.fault = MeterWriteFault::kNone;
    read.why.clear();
    return read;
}

bool ReadMeterWriteRequest(const std::string& payload, MeterWriteRequest* request,
                           std::string* why) {
    MeterWriteReading read = ReadMeterWriteFields(payload);
    if (read.fault != MeterWriteFault::kNone) {
        if (why != nullptr)
            *why = read.why;
        return false;
    }
    *request = std::move(read.request);
    return true;
}

std::string WriteReadAllRequest(int32_t request_id) {
    return kReadAllOpen + std::to_string(request_id) + kReadAllClose;
}

std::optional<int32_t> ReadReadAllRequest(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    const std::string open = kReadAllOpen;
    const std::string close = kReadAllClose;
    // The length test comes first so that the two marks cannot overlap and the subtractions cannot
    // wrap. For id 7 the text has 11 characters: 6 opening, 1 digit and 4 closing.
    if (text.size() < open.size() + close.size() || text.compare(0, open.size(), open) != 0 ||
        text.compare(text.size() - close.size(), close.size(), close) != 0) {
        return std::nullopt;
    }
    return WholeNumber(text.substr(open.size(), text.size() - open.size() - close.size()));
}

}  // namespace gw::records
