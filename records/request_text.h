// The numbers of a request text as the request scheduler and the command
// processor write them: "<,<app id>,<request id>,<more numbers>...,>", fields
// separated by ",", the first field a start mark. Requests are outside input:
// a field is a number only when it is written whole as one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::records {

// The decimal numbers of the fields after the first, in order, up to the
// first field that is not a whole decimal 32-bit number (blanks around it
// allowed; an empty field, "12x", "1.5" or a value beyond 32 bits ends the
// list) and at most `max_numbers` of them.
std::vector<int32_t> RequestNumbers(const std::string& payload, size_t max_numbers);

}  // namespace gw::records
