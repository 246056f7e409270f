// The messages the digital I/O service receives, recognised by a part of
// their topic, and their strict parsing: payloads are taken up to their
// first NUL and at most kMaxPayloadChars characters; every number must be a
// whole decimal number within 32 bits, range-checked before it is narrowed.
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

// The io type of a control message that switches a relay: the digital
// output. Control messages of any other type switch nothing.
constexpr int32_t kDigitalOutputType = 2;

// A relay switching: "<,type,relay,value,request id,>".
struct ControlDataMsg {
    uint8_t ui8_StartMark = 0;
    int32_t i32_IOType = 0;
    int32_t i32_RelayNumber = 0;
    int32_t i32_RelayWriteValue = 0;
    int32_t i32_RequestId = 0;
    uint8_t ui8_EndMark = 0;
};

// Parses the six fields of a control message. False (and `msg` of no use)
// unless there are exactly six fields, the four numbers are whole 32-bit
// numbers and the marks are "<" and ">".
bool ParseControlData(const std::string& payload, ControlDataMsg* msg);

// The numbers of "<,a,b,...,>" in order, as a scanning reader takes them:
// from the start, up to the first field that is not a whole 32-bit number.
// Returns how many were read (at most `max`) into `values`; `closed` tells
// whether the text after them is exactly the end field ">" and nothing else.
int ParseBracketNumbers(const std::string& payload, int32_t* values, int max, bool* closed);

// True when a payload is a control message of the digital-output type (the
// command processor's DO message, also when it arrives on a request topic).
bool IsDoControlMessage(const std::string& payload);

}  // namespace gw::dio
