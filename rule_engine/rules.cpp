/*
 * Turns one input event into the relay commands the configured rules ask for. CommandsForEvent
 * parses the payload, stops at a faulty or disabled reading, and then goes through the enabled
 * rules: it looks for a trigger on this input, grades the reading into a State and uses that state
 * as the index of the relay setting in each action. The small helpers translate between topics,
 * sensor kinds and the record layer's types. Nothing is kept here between events; the sequence
 * number that runs on across them belongs to the caller.
 */
#include "rule_engine/rules.h"

#include <cstdio>

namespace gw::wendle {

namespace {

// The single-precision value an analog or temperature input reports when it
// is not in use (the text 8888.889 parses to it, 8888.89 does not).
const float kDisabledValue = 8888.888671875f;
// Compared with ==, which works because 10000 has an exact single-precision form.
const float kFailureValue = 10000.0f;
// The analog service's mark of a failed reading.
constexpr const char* kAnalogFailureText = "99.99";
// How much of the source id the event line shows.
constexpr size_t kShownChars = 40;

const char* Prefix(SensorType kind) {
    return records::IoEventPrefix(IoKindOf(kind));
}

// The number of an event's type field, as the event line shows it.
int TypeNumber(const std::string& type) {
    // Goes by the type text found in the payload, not by the kind the caller passed; any text but
    // "AI" and "TS" shows as digital.
    return type == "AI" ? kAnalog : type == "TS" ? kTemperature : kDigital;
}

// The state is the array index, so the names must stay in the order of State's values.
const char* StateName(State state) {
    static const char* const kNames[4] = {"Alarm", "Normal", "LowAlarm", "Failure"};
    return kNames[state];
}

}  // namespace

// The topic must match in full; any other gives no kind, and the caller has to test for that
// before asking for commands.
std::optional<SensorType> EventKind(const std::string& topic) {
    if (topic == kDIOEventTopic) {
        return kDigital;
    }
    if (topic == kAIOEventTopic) {
        return kAnalog;
    }
    if (topic == kTemperatureEventTopic) {
        return kTemperature;
    }
    return std::nullopt;
}

records::IoEventKind IoKindOf(SensorType kind) {
    return kind == kDigital  ? records::IoEventKind::kDigital
           : kind == kAnalog ? records::IoEventKind::kAnalog
                             : records::IoEventKind::kTemperature;
}

// Keeps the low eight bits of each setting, the width of the command's fields: 0x0105 becomes 5.
records::RelayCommand RelayCommandOf(const RelaySetting& setting) {
    records::RelayCommand cmd;
    cmd.relay = static_cast<uint8_t>(setting.RelayNumber & 0xFFu);
    cmd.action = static_cast<uint8_t>(setting.RelayAction & 0xFFu);
    cmd.on_period = static_cast<uint8_t>(setting.RelayOnTimeOut & 0xFFu);
    cmd.off_period = static_cast<uint8_t>(setting.RelayOffTimeOut & 0xFFu);
    return cmd;
}

// Commands come back in rule order, and within a rule in action order. `seq` is read and advanced,
// so it must point to a number; `log` may be null, and then the messages are just printed.
std::vector<std::string> CommandsForEvent(const WendleConfig& config, SensorType kind,
                                          const std::string& payload, int32_t* seq,
                                          void (*log)(const std::string&)) {
    std::vector<std::string> commands;
    const records::IoEventReading e = records::ReadIoEvent(IoKindOf(kind), payload);
    const int number = static_cast<int>(e.event.number);
    std::printf("ui8_StartMark = %s, i8_SrcId = %s, ui8_IOType = %d, ui8_IONumber = %d\n",
                e.start_mark.empty() ? " " : VisibleText(e.start_mark.substr(0, 1)).c_str(),
                VisibleText(e.event.source_id, kShownChars).c_str(), TypeNumber(e.type), number);
    // Comes before any use of the values, since a payload with a fault has no reading to grade.
    if (!e.fault.empty()) {
        std::printf("%s\n", e.fault.c_str());
        if (log != nullptr) {
            log(e.fault);
        }
        return commands;
    }
    // A disabled input is not the same as a normal one: it returns before the rules, so not even
    // their normal-state actions are sent.
    if (kind == kDigital && e.digital_value == records::kDigitalEventDisabled) {
        std::printf("DI-%d is Disabled \n Exiting.......\n", number);
        return commands;
    }
    if (kind != kDigital && e.analog_value == kDisabledValue) {
        std::printf("%s-%d is Disabled \n Exiting.......\n", Prefix(kind), number);
        return commands;
    }
    // Bounded by the configured count and by the array size, so a count above kMaxEvents cannot
    // run past the table.
    for (int i = 0; i < config.ui16_NoOfEvents && i < kMaxEvents; ++i) {
        const Event& rule = config.events[static_cast<size_t>(i)];
        if (rule.eventEnable != 1) {
            continue;
        }
        const Trigger* match = nullptr;
        // There is no break on a match. If two triggers of a rule name the same input, the later
        // one supplies triggerState, and the rule still acts once.
        for (int j = 0; j < rule.numberOfTriggers && j < kMaxTriggers; ++j) {
            const Trigger& t = rule.trigger[static_cast<size_t>(j)];
            if (t.sensorNumber == number && t.sensorType == kind) {
                match = &t;  // the last matching trigger counts
            }
        }
        if (match == nullptr) {
            continue;
        }
        State state = kNormal;
        if (kind == kDigital) {
            // Failure is tested first, so a reading with the failure code stays a failure even if
            // triggerState holds the same number.
            state = e.digital_value == records::kDigitalEventFailure ? kFailure
                    : e.digital_value == match->triggerState         ? kAlarm
                                                                     : kNormal;
        } else {
            const int n = number;
            if (n < 1 || n > kMaxThresholds) {
                // No thresholds for this input: nothing to classify against.
                const std::string line = "Rule " + rule.i8_EventName + ": " + Prefix(kind) +
                                         std::to_string(n) + " has no thresholds: rule skipped";
                std::printf("%s\n", line.c_str());
                if (log != nullptr) {
                    log(line);
                }
                // Skips this rule alone; the remaining rules are still tried and may log the same
                // lack again.
                continue;
            }
            const Threshold& t = kind == kAnalog ? config.aio.ai[static_cast<size_t>(n - 1)]
                                                 : config.ts.ts[static_cast<size_t>(n - 1)];
            if (kind == kTemperature) {
                std::printf("WendleConfig.ts.ts[%d].upperThreshold = <%f> and actual value<%f>\n",
                            n - 1, t.upperThreshold, e.analog_value);
            }
            // The analog service marks a failed reading 99.99: a failure,
            // not an alarm.
            const bool failed = e.analog_value == kFailureValue ||
                                (kind == kAnalog && e.event.value == kAnalogFailureText);
            // Failure comes first, since a mark such as 10000 could otherwise pass for a value
            // above the upper limit. Both comparisons are strict: with limits 10 and 50, a reading
            // of 50 is normal, 50.5 an alarm and 9.5 a low alarm.
            state = failed                              ? kFailure
                    : e.analog_value > t.upperThreshold ? kAlarm
                    : e.analog_value < t.lowerThreshold ? kLowAlarm
                                                        : kNormal;
        }
        std::printf("Rule %s: %s\n", rule.i8_EventName.c_str(), StateName(state));
        for (int k = 0; k < rule.numberOfActions && k < kMaxActions; ++k) {
            // Each action holds one relay setting per state, so a normal reading can send commands
            // too, for instance to undo those of an alarm.
            const RelaySetting& s = rule.action[static_cast<size_t>(k)].group[state];
            // Tests the same low byte that would be sent. The break ends the rule's list: actions
            // after an empty one are not looked at.
            if ((s.RelayNumber & 0xFFu) == kNoRelay) {
                std::printf("=============Action type = None =============\n");
                break;
            }
            std::printf("CommandString.ui8_RelayNumber = <%d> \n", s.RelayNumber & 0xFF);
            std::printf("CommandString.ui8_RelayAction = <%d> \n", s.RelayAction & 0xFF);
            std::printf("CommandString.ui8_RelayOnTimeOut = <%d> \n", s.RelayOnTimeOut & 0xFF);
            std::printf("CommandString.ui8_RelayOffTimeOut = <%d> \n", s.RelayOffTimeOut & 0xFF);
            // The command takes the current number before it is advanced, so numbers run 998, 999,
            // 0 and do not repeat among neighbouring commands, even across rules.
            commands.push_back(records::WriteRelayCommand(*seq, RelayCommandOf(s)));
            *seq = *seq >= 999 ? 0 : *seq + 1;
        }
    }
    return commands;
}

}  // namespace gw::wendle
