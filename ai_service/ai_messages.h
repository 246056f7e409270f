// The messages the analog service takes from the local broker: data requests
// of the request scheduler ("<,appid,reqid,>"), analog read requests of the
// command processor ("<,kind,number,reqid,>") and its analog control
// messages, which the service only prints.
#pragma once

#include <cstdint>
#include <string>

namespace gw::ai {

enum class AITopicKind { kControl, kExternalRequest, kInternalRequest, kAppDataRequest, kOther };

// By the part of the topic: "EREQ/AIOControlData" or "IREQ/AIOControlData",
// "EREQ/AIORequest", "IREQ/AIORequest", "C/AppDataReq".
AITopicKind ClassifyTopic(const std::string& topic);

// Longest payload taken from a request and from a control message.
constexpr size_t kMaxRequestPayload = 2499;
constexpr size_t kMaxControlPayload = 99;

// Reads "<,n1,n2,...,>": the numbers after "<," in order, each a whole
// decimal 32-bit number followed by ','; stops at the first that is not.
// The count read (0 to `count`).
int ParseBracketNumbers(const std::string& payload, int32_t* numbers, int count);

struct ControlDataMsg {
    char start = 0;
    int32_t io_type = 0;
    int32_t ui8_RelayNumber = 0;
    float ui8_RelayWriteValue = 0;
    int32_t request_id = 0;
    char end = 0;
};

// Splits at ',' into start mark, I/O type, number, value, request id and end
// mark; a missing field stays 0.
ControlDataMsg ParseControlData(const std::string& payload);

}  // namespace gw::ai
