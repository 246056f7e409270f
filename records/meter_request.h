// The command processor's requests for meter data beyond the plain request
// text (records/request_text.h), each with its writer and its reader:
//   - the write request to the meter poller, which writes registers or coils
//     of one meter:
//       "<,R,line,slave,fc,start,count,v1,...,vn>"
//     R the reply id (0..255), then the RS485 line, the meter's slave
//     address, the Modbus function code, the start register and the count
//     named by the command, then each value in hexadecimal digits as the
//     command gave it; no "," before the end mark; published without a NUL;
//   - the READALL request, on the all-request topic (no daemon of the board
//     subscribes to it today): "\"<\",<TAB>,R,\">\"" (the marks in double
//     quotes, a field of one TAB character, the request id).
// Both are outside input to their reader: a number is one only when written
// whole (common/number_parse.h, no blanks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::records {

struct MeterWriteRequest {
    int32_t reply_id = 0;
    int32_t line = 0;
    int32_t slave = 0;
    int32_t function_code = 0;
    int32_t start_register = 0;
    int32_t count = 0;                // as the command named it; the values may be fewer or more
    std::vector<std::string> values;  // hexadecimal digits, as written
};

// The write request's text.
std::string WriteMeterWriteRequest(const MeterWriteRequest& request);

// What makes a text other than the write form, in the order a reader meets it.
enum class MeterWriteFault {
    kNone,
    kNotWriteForm,  // no start mark "<", or not six whole numbers after it
    kNoValue,       // nothing to write: the text ends after the count, or the
                    // first value field is empty or the end mark alone
    kEmptyValue,    // a later value field empty or the end mark alone
    kNotHexValue,   // a value field not 1 to 8 hexadecimal digits worth at most
                    // FFFF ("5>" before the last field, text after the end mark)
    kNoEndMark,     // the last value not closed by ">"
};

// The write request as far as it is the form.
struct MeterWriteReading {
    MeterWriteFault fault = MeterWriteFault::kNotWriteForm;
    // Empty with kNone; otherwise the refusal as the meter poller reports it:
    //   kNotWriteForm "not a write request: six whole numbers must follow the start mark"
    //   kNoValue      "no value to write"
    //   kEmptyValue   "value field <n> is empty"
    //   kNotHexValue  "value field <n> is not hexadecimal 0..FFFF"
    //   kNoEndMark    "value field <n> is not closed by the end mark"
    // with <n> counted from 1.
    std::string why;
    // The six numbers unless kNotWriteForm, and the values that come before
    // the faulty field (all of them with kNone and kNoEndMark, whose last
    // value lacks only its mark). A refused text still gives its numbers and
    // values, so that a reader can check what they name first.
    MeterWriteRequest request;
};

// Reads `payload` (up to its first NUL): the start mark, six whole decimal
// numbers (the strict number rule, no blanks), then at least one value, each
// 1 to 8 hexadecimal digits worth at most FFFF, the last one closed by ">"
// and nothing after it. The first fault met is the one reported.
MeterWriteReading ReadMeterWriteFields(const std::string& payload);

// ReadMeterWriteFields as a yes or no: true and `*request` filled when the
// text is the write form; otherwise false, with the reason in `*why` (when
// given) and `*request` left as it was.
bool ReadMeterWriteRequest(const std::string& payload, MeterWriteRequest* request,
                           std::string* why = nullptr);

// One value of the write request: 1 to 8 hexadecimal digits worth at most
// FFFF; nullopt otherwise.
std::optional<uint16_t> MeterWriteValue(const std::string& text);

// The READALL request's text.
std::string WriteReadAllRequest(int32_t request_id);

// The request id of a READALL request (up to its first NUL), exactly that
// form; nullopt otherwise.
std::optional<int32_t> ReadReadAllRequest(const std::string& payload);

}  // namespace gw::records
