// The analog service's messages on the local broker: AIORecord (periodic,
// burst and request records), AIOAlarmRecord, AIPerRequestReply and
// HealthEvent (records/health_event.h); its AIOEvent is records/io_events.h.
// Comma-separated fields, texts in double quotes, no spaces, no line end;
// sent without a terminating zero.
#pragma once

#include <cstdint>
#include <string>

#include "ai_service/ai_types.h"

namespace gw::ai {

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr uint8_t kRecordTypeRange[] = {0, 3};  // periodic or burst, request (alarm: 2)
constexpr uint8_t kReadStatusRange[] = {0, kReadOk, kReadFailed};
constexpr bool kBurstModeRange[] = {false, true};

// "%.2f" of the values of inputs 1..inputs joined by '_' (no quotes).
std::string JoinAIValues(const IOPubData& data, int inputs);
// The same in double quotes.
std::string PackAIValues(const IOPubData& data, int inputs);

// "<start>","K718",<type>,<id>,<status %02x>,"<values>","<stamp>",0,"<tx stamp>","<end>"
std::string BuildAIORecord(const IOPubConfig& config, const IOPubData& data, int32_t request_id,
                           const std::string& values);
// The same with the type in quotes ("2") and the alarm count as id.
std::string BuildAIOAlarmRecord(const IOPubConfig& config, const IOPubData& data, int32_t count,
                                const std::string& values);
// "<","K718","REQ<id>","<value name>","<value>","<stamp>",">"
std::string BuildAIPerRequestReply(const AIPerRequestPubData& reply);
// The HealthEvent's text is the one every service shares.
using gw::records::PackHealthEventData;

// The reply to one request: kind 0 RAW_AI<n>, 1 RAW_AO<n>, 2 CONVERTED_AI<n>,
// 3 CONVERTED_AO<n>; inputs 1 and 2 of the analog inputs have a value, every
// other value reads 88.88. An unknown kind answers an empty name and 88.88.
AIPerRequestPubData PerRequestReply(const IOPubData& data, const AIRequest& request);

// The burst value text: for each of `count` samples, "%.2f-" of input 1's
// sample (when used) and of input 2's (when used), the last '-' removed. A
// sample that would take the text past `max_chars` ends it there (whole
// values only); *cut tells.
std::string BurstValueText(const float* input1, const float* input2, uint32_t count, bool use1,
                           bool use2, size_t max_chars, bool* cut);

}  // namespace gw::ai
