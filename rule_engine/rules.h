// The rule engine's work on one input event: the event's kind from its topic,
// the event's fields, the classification of its reading against each rule
// that names the input, and the RelayCommands the rules ask for, in the
// command processor's syntax:
//   <,<seq>,RELAY-<relay>-<action>[-<on>][-<off>],>
// Rules fire on every event, not only on changes, and a rule whose setting
// for the state has relay number 255 sends nothing more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/visible_text.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {

// The three topics events come on (whole text).
constexpr const char* kDIOEventTopic = "IOCard1/K736/D/DIOEvent";
constexpr const char* kAIOEventTopic = "IOCard1/K736/A/AIOEvent";
constexpr const char* kTemperatureEventTopic = "IOCard1/K736/T/TemperatureEvent";

// The kind of the events on `topic`; none for any other topic.
std::optional<SensorType> EventKind(const std::string& topic);

// The longest event text taken (up to its first zero byte); a longer event
// is refused whole, so that nothing of a cut event is acted on.
constexpr size_t kMaxPayloadChars = 511;

// The highest input number an event can name: the number travels in 8 bits.
constexpr uint32_t kMaxInputNumber = 255;

// One event as read: start mark, source id, type, input name, value, read
// time, end mark, comma-separated, text fields in double quotes. Fields that
// are not there stay zero.
struct ParsedEvent {
    char ui8_StartMark = 0;
    std::string i8_SrcId;
    uint8_t ui8_IOType = 0;
    int32_t ui8_IONumber = 0;  // the number after "DI", "AI" or "TS"
    uint8_t ui8_IOValue = 0;   // digital value
    float f32_IOValue = 0.0f;  // analog or temperature value
    std::string value_text;    // the value field as sent
    std::string ui8_ReadTimeStamp;
    char ui8_EndMark = 0;
    // Why the event cannot be acted on, naming the field at fault; empty for
    // an event whose input name and value are sound.
    std::string fault;
};

// Splits at every comma, keeping empty fields (an event without a device id
// keeps its later fields in place), and takes one pair of surrounding double
// quotes off each field but the read time. The input name must be the kind's
// prefix directly followed by an input number 1 to kMaxInputNumber in
// decimal digits; a digital value one of 0, 1, 8 (disabled) and 9 (failure);
// an analog or temperature value a decimal number, whole, that a single
// precision float holds finitely. Anything else, or an event longer than
// kMaxPayloadChars, sets `fault`.
ParsedEvent ParseEvent(SensorType kind, const std::string& payload);

// What Wendle prints of outside bytes (common/visible_text.h).
using gw::VisibleText;

// The RelayCommand text of `setting` for an event framed by `event`'s
// marks, with sequence number `seq`.
std::string PackPayload(const ParsedEvent& event, const RelaySetting& setting, int32_t seq);

// What one event asks for: the commands in order (rule order, then action
// order), each to be followed by the send pause. `seq` is the process-wide
// sequence counter (0..999, then 0 again); `log` takes the lines that go to
// the daemon's log. A refused event gives no command and one printed and
// logged line naming the field at fault.
std::vector<std::string> CommandsForEvent(const WendleConfig& config, SensorType kind,
                                          const std::string& payload, int32_t* seq,
                                          void (*log)(const std::string&) = nullptr);

}  // namespace gw::wendle
