// The messages the analog service takes from the local broker, by topic:
// data requests of the request scheduler ("<,appid,reqid,>") and analog read
// requests of the command processor ("<,kind,number,reqid,>"), both request
// texts (records/request_text.h), and its analog ControlData
// (records/control_data.h), which the service only prints.
#pragma once

#include <cstdint>
#include <string>

#include "records/control_data.h"

namespace gw::ai {

enum class AITopicKind { kControl, kExternalRequest, kInternalRequest, kAppDataRequest, kOther };

// By the part of the topic: "EREQ/AIOControlData" or "IREQ/AIOControlData",
// "EREQ/AIORequest", "IREQ/AIORequest", "C/AppDataReq".
AITopicKind ClassifyTopic(const std::string& topic);

// Longest payload taken from a request and from a control message.
constexpr size_t kMaxRequestPayload = 2499;
constexpr size_t kMaxControlPayload = gw::records::kMaxControlDataChars;

}  // namespace gw::ai
