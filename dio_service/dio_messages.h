// The messages the digital I/O service receives, recognised by a part of
// their topic: payloads are taken up to their first NUL and at most
// kMaxPayloadChars characters, and read in their shared forms (ControlData,
// records/control_data.h; the request texts, records/request_text.h).
#pragma once

#include <cstdint>
#include <string>

namespace gw::dio {

constexpr size_t kMaxPayloadChars = 511;

enum class TopicKind {
    kControl,          // "EREQ/DIOControlData" or "IREQ/DIOControlData"
    kExternalRequest,  // "EREQ/DIORequest"
    kInternalRequest,  // "IREQ/DIORequest"
    kAppDataRequest,   // "C/AppDataReq" (and its alarm form)
    kOther,
};
TopicKind ClassifyTopic(const std::string& topic);

// The payload as the handlers see it: up to its first NUL, cut to
// kMaxPayloadChars.
std::string BoundedPayload(const std::string& payload);

// True when a payload is a ControlData of the digital-output type (the
// command processor's DO message, also when it arrives on a request topic).
bool IsDoControlMessage(const std::string& payload);

}  // namespace gw::dio
