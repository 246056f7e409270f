// The rule engine's work on one input event: the event's kind from its topic,
// the event read in its shared form (records/io_events.h), the
// classification of its reading against each rule that names the input, and
// the RelayCommands the rules ask for, in the command processor's syntax
// (records/command_text.h):
//   <,<seq>,RELAY-<relay>-<action>[-<on>][-<off>],>
// Rules fire on every event, not only on changes, and a rule whose setting
// for the state has relay number 255 sends nothing more.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/visible_text.h"
#include "records/command_text.h"
#include "records/io_events.h"
#include "rule_engine/wendle_config.h"

namespace gw::wendle {

// The three topics events come on (whole text).
constexpr const char* kDIOEventTopic = "IOCard1/K736/D/DIOEvent";
constexpr const char* kAIOEventTopic = "IOCard1/K736/A/AIOEvent";
constexpr const char* kTemperatureEventTopic = "IOCard1/K736/T/TemperatureEvent";

// The kind of the events on `topic`; none for any other topic.
std::optional<SensorType> EventKind(const std::string& topic);

// What Wendle prints of outside bytes (common/visible_text.h).
using gw::VisibleText;

// The event form (records/io_events.h) of an event kind.
records::IoEventKind IoKindOf(SensorType kind);

// The RelayCommand of `setting`: its four numbers in the 8 bits the command
// carries them in.
records::RelayCommand RelayCommandOf(const RelaySetting& setting);

// What one event asks for: the commands in order (rule order, then action
// order), each to be followed by the send pause. `seq` is the process-wide
// sequence counter (0..999, then 0 again); `log` takes the lines that go to
// the daemon's log. A refused event gives no command and one printed and
// logged line naming the field at fault.
std::vector<std::string> CommandsForEvent(const WendleConfig& config, SensorType kind,
                                          const std::string& payload, int32_t* seq,
                                          void (*log)(const std::string&) = nullptr);

}  // namespace gw::wendle
