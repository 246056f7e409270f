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

// "<," then "<n>," for each number, then ">".
std::string WriteRequestText(std::initializer_list<int64_t> numbers);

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
