// The request text every data, read and alarm request travels in:
//   "<,n1,n2,...,>"
// a start mark "<", each number followed by ",", then the end mark ">",
// plain decimal numbers, published without a terminating NUL. The request
// scheduler writes the data requests (<,A,R,>, <,12,R,L,>, <,13,R,1,>,
// <,14,R,D,1,>, alarm requests <,A,N,>), the command processor the read
// requests (<,kind,n,R,>, <,12,R,if,meter,>); the I/O services and the
// pollers read them.
//
// Requests are outside input: a field is a number only when it is written
// whole as one, by the strict number rule (common/number_parse.h) with no
// blanks, and the text must open with its start mark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "records/record_tokens.h"

namespace gw::records {

// The application ids the data requests carry: the first number of a
// request names the service that answers it.
enum AppId : int32_t {
    kAppIdAIO = 1,
    kAppIdDIO = 2,
    kAppIdRS485 = 12,
    kAppIdRS232 = 13,
    kAppIdSNMP = 14,
    kAppIdTemperature = 15,
};

// The request texts the system writes, field by field, as the writers'
// settings, commands and counters allow them:
//  - the request scheduler: the application id of each source it asks,
//    request ids counted from 1 and never wrapped, alarm ids 1001..2000,
//    line 1 for RS485 and RS232, SNMP devices 1..10 of line 1;
//  - the command processor: the IORequest's kind (READIO types 1..6 give
//    0..3) and number (0..255), the ReadRs485Request's application id (0
//    before the first request for line 1 or 2, then 12), line and meter
//    (0..255); its request ids are the command's, any 32-bit number.
// A new request, or a field that can take more, belongs here.
struct RequestTextForm {
    const char* name;
    size_t count;  // numbers between the marks
    WriterRange numbers[4];
};
inline constexpr RequestTextForm kRequestTextForms[] = {
    {"AppDataReq AIO", 2, {{kAppIdAIO, kAppIdAIO}, {1, INT32_MAX}}},
    {"AppDataReq DIO", 2, {{kAppIdDIO, kAppIdDIO}, {1, INT32_MAX}}},
    {"AppDataReq TEMPERATURE", 2, {{kAppIdTemperature, kAppIdTemperature}, {1, INT32_MAX}}},
    {"AppDataReqAlarm", 2, {{kAppIdDIO, kAppIdTemperature}, {1001, 2000}}},
    {"AppDataMultiReq", 3, {{kAppIdRS485, kAppIdRS485}, {1, INT32_MAX}, {1, 1}}},
    {"AppDataMultiReqRS232", 3, {{kAppIdRS232, kAppIdRS232}, {1, INT32_MAX}, {1, 1}}},
    {"AppDataMultiReqSNMP", 4, {{kAppIdSNMP, kAppIdSNMP}, {1, INT32_MAX}, {1, 10}, {1, 1}}},
    {"IORequest", 3, {{0, 3}, {0, 255}, {INT32_MIN, INT32_MAX}}},
    {"ReadRs485Request", 4, {{0, kAppIdRS485}, {INT32_MIN, INT32_MAX}, {0, 255}, {0, 255}}},
};

// "<," then "<n>," for each number, then ">".
std::string WriteRequestText(const std::vector<int64_t>& numbers);
inline std::string WriteRequestText(std::initializer_list<int64_t> numbers) {
    return WriteRequestText(std::vector<int64_t>(numbers));
}

// A request text as read.
struct RequestText {
    // The numbers in order, up to the first field that is not one: a field
    // counts only when it is a whole decimal 32-bit number (an optional sign,
    // digits, nothing else: no blank, no "12x", no "1.5", no value beyond 32
    // bits) and a "," follows it. At most the reader's `max_numbers`.
    std::vector<int32_t> numbers;
    // True when the numbers read are the whole text: right after them comes
    // the end field ">" and nothing else.
    bool closed = false;
};

// Reads `payload` up to its first NUL. A text whose first field is not
// exactly "<" has no numbers.
RequestText ReadRequestText(const std::string& payload, size_t max_numbers);

// The numbers of ReadRequestText.
std::vector<int32_t> RequestNumbers(const std::string& payload, size_t max_numbers);

}  // namespace gw::records
