// The HealthEvent: the change of a service's health, published on the topic
// each service names as HealthEventPublishTopic:
//   "<",<kind>,<code>,<state>,"<YYYY-MM-DD hh:mm:ss>",">"
// no spaces, no line end, sent without a terminating zero. The event does not
// say which input or part changed. The analog service sends kind 1, code 101
// (its converter's health) with the state before the change, 1 healthy and
// 0 failing; the command processor has the same form ready to send.
#pragma once

#include <cstdint>
#include <string>

namespace gw::records {

struct HealthEventPubData {
    uint8_t ui8_Kind = 0;
    int32_t i32_Code = 0;
    uint8_t ui8_State = 0;
    std::string i8_TimeStamp;
};

// The text of one HealthEvent, numbers in decimal (the one-byte fields as
// numbers, never as characters).
std::string PackHealthEventData(const HealthEventPubData& event);

}  // namespace gw::records
