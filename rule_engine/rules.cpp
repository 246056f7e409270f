#include "rule_engine/rules.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/number_parse.h"

namespace gw::wendle {

namespace {

// The single-precision value an analog or temperature input reports when it
// is not in use (the text 8888.889 parses to it, 8888.89 does not).
const float kDisabledValue = 8888.888671875f;
const float kFailureValue = 10000.0f;
// The analog service's mark of a failed reading.
constexpr const char* kAnalogFailureText = "99.99";
constexpr size_t kMaxStampChars = 24;
// The digital service's marks of a disabled input and of a failed read.
constexpr uint32_t kDigitalDisabled = 8;
constexpr uint32_t kDigitalFailure = 9;
// How much of a refused field its log line shows.
constexpr size_t kShownChars = 40;

std::string Unquoted(const std::string& field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        return field.substr(1, field.size() - 2);
    }
    return field;
}

const char* Prefix(SensorType kind) {
    return kind == kDigital ? "DI" : kind == kAnalog ? "AI" : "TS";
}

const char* FieldName(size_t n) {
    static const char* const kNames[7] = {"start mark", "source id", "type",    "input name",
                                          "value",      "read time", "end mark"};
    return n < 7 ? kNames[n] : "trailing";
}

// `text` is one or more decimal digits and nothing else, of a value within 32
// bits (the strict number rule, without the sign and blanks strtoul takes).
bool WholeDecimal(const std::string& text, uint32_t* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    *value = gw::StrToULong32(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

// `text` is a decimal number, whole, that a single-precision float holds
// finitely (an analog or temperature value of an event).
bool FiniteNumber(const std::string& text, float* value) {
    double parsed = 0.0;
    if (!gw::WholeDecimal(text, &parsed) || std::fabs(parsed) > FLT_MAX) {
        return false;
    }
    *value = static_cast<float>(parsed);
    return true;
}

const char* StateName(State state) {
    static const char* const kNames[4] = {"Alarm", "Normal", "LowAlarm", "Failure"};
    return kNames[state];
}

}  // namespace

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

ParsedEvent ParseEvent(SensorType kind, const std::string& payload) {
    ParsedEvent e;
    const std::string whole = payload.substr(0, payload.find('\0'));
    const std::string text = whole.substr(0, kMaxPayloadChars);
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    auto field = [&](size_t n) -> const std::string* {
        return n < fields.size() ? &fields[n] : nullptr;
    };
    if (const std::string* f = field(0); f && !Unquoted(*f).empty()) {
        e.ui8_StartMark = Unquoted(*f)[0];
    }
    if (const std::string* f = field(1)) {
        e.i8_SrcId = Unquoted(*f);
    }
    if (const std::string* f = field(2)) {
        const std::string type = Unquoted(*f);
        e.ui8_IOType = type == "DI" ? 0 : type == "AI" ? 2 : type == "TS" ? 3 : 0;
    }
    if (const std::string* f = field(5)) {
        e.ui8_ReadTimeStamp = f->substr(0, kMaxStampChars);
    }
    if (const std::string* f = field(6); f && !Unquoted(*f).empty()) {
        e.ui8_EndMark = Unquoted(*f)[0];
    }
    if (whole.size() > kMaxPayloadChars) {
        // The field the cut falls in, and every field after it, would be
        // read short or not at all (a cut value reads as another number, a
        // lost end mark leaves the commands open): the event is refused.
        e.fault = "Event refused: longer than " + std::to_string(kMaxPayloadChars) +
                  " characters, cut in its " + FieldName(fields.size() - 1) + " field";
        return e;
    }
    const std::string prefix = Prefix(kind);
    const std::string* name_field = field(3);
    if (name_field == nullptr) {
        e.fault = "Event refused: no input name field";
        return e;
    }
    const std::string name = Unquoted(*name_field);
    uint32_t number = 0;
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        !WholeDecimal(name.substr(prefix.size()), &number) || number < 1 ||
        number > kMaxInputNumber) {
        e.fault = "Event refused: input name \"" + VisibleText(name, kShownChars) + "\" is not " +
                  prefix + " followed by an input number 1 to " + std::to_string(kMaxInputNumber);
        return e;
    }
    e.ui8_IONumber = static_cast<int32_t>(number);
    const std::string input = prefix + std::to_string(number);
    const std::string* value_field = field(4);
    if (value_field == nullptr) {
        e.fault = "Event refused: no value field for " + input;
        return e;
    }
    e.value_text = Unquoted(*value_field);
    const std::string shown = "\"" + VisibleText(e.value_text, kShownChars) + "\"";
    if (kind == kDigital) {
        uint32_t value = 0;
        if (!WholeDecimal(e.value_text, &value) ||
            (value != 0 && value != 1 && value != kDigitalDisabled && value != kDigitalFailure)) {
            e.fault = "Event refused: value " + shown + " of " + input +
                      " is not a digital state (0, 1, 8 disabled, 9 failure)";
            return e;
        }
        e.ui8_IOValue = static_cast<uint8_t>(value);
    } else if (!FiniteNumber(e.value_text, &e.f32_IOValue)) {
        e.fault = "Event refused: value " + shown + " of " + input + " is not a finite number";
        return e;
    }
    return e;
}

std::string PackPayload(const ParsedEvent& event, const RelaySetting& setting, int32_t seq) {
    std::string text;
    if (event.ui8_StartMark != 0) {
        text += std::string(1, event.ui8_StartMark) + ",";
    }
    text += std::to_string(seq) + ",";
    const unsigned relay = setting.RelayNumber & 0xFFu;
    const unsigned action = setting.RelayAction & 0xFFu;
    const unsigned on = setting.RelayOnTimeOut & 0xFFu;
    const unsigned off = setting.RelayOffTimeOut & 0xFFu;
    const std::string head = "RELAY-" + std::to_string(relay) + "-" + std::to_string(action);
    switch (action) {
        case 0:
        case 1:
            text += head + ",";
            break;
        case 2:
            text += head + "-" + std::to_string(on) + ",";
            break;
        case 3:
            text += head + "-" + std::to_string(off) + ",";
            break;
        case 4:
            text += head + "-" + std::to_string(on) + "-" + std::to_string(off) + ",";
            break;
        default:
            break;  // no command word for other actions
    }
    if (event.ui8_EndMark != 0) {
        text += std::string(1, event.ui8_EndMark);
    }
    return text;
}

std::vector<std::string> CommandsForEvent(const WendleConfig& config, SensorType kind,
                                          const std::string& payload, int32_t* seq,
                                          void (*log)(const std::string&)) {
    std::vector<std::string> commands;
    const ParsedEvent e = ParseEvent(kind, payload);
    std::printf("ui8_StartMark = %s, i8_SrcId = %s, ui8_IOType = %d, ui8_IONumber = %d\n",
                e.ui8_StartMark != 0 ? VisibleText(std::string(1, e.ui8_StartMark)).c_str() : " ",
                VisibleText(e.i8_SrcId, kShownChars).c_str(), e.ui8_IOType, e.ui8_IONumber);
    if (!e.fault.empty()) {
        std::printf("%s\n", e.fault.c_str());
        if (log != nullptr) {
            log(e.fault);
        }
        return commands;
    }
    if (kind == kDigital && e.ui8_IOValue == kDigitalDisabled) {
        std::printf("DI-%d is Disabled \n Exiting.......\n", e.ui8_IONumber);
        return commands;
    }
    if (kind != kDigital && e.f32_IOValue == kDisabledValue) {
        std::printf("%s-%d is Disabled \n Exiting.......\n", Prefix(kind), e.ui8_IONumber);
        return commands;
    }
    for (int i = 0; i < config.ui16_NoOfEvents && i < kMaxEvents; ++i) {
        const Event& rule = config.events[static_cast<size_t>(i)];
        if (rule.eventEnable != 1) {
            continue;
        }
        const Trigger* match = nullptr;
        for (int j = 0; j < rule.numberOfTriggers && j < kMaxTriggers; ++j) {
            const Trigger& t = rule.trigger[static_cast<size_t>(j)];
            if (t.sensorNumber == e.ui8_IONumber && t.sensorType == kind) {
                match = &t;  // the last matching trigger counts
            }
        }
        if (match == nullptr) {
            continue;
        }
        State state = kNormal;
        if (kind == kDigital) {
            state = e.ui8_IOValue == kDigitalFailure       ? kFailure
                    : e.ui8_IOValue == match->triggerState ? kAlarm
                                                           : kNormal;
        } else {
            const int n = e.ui8_IONumber;
            if (n < 1 || n > kMaxThresholds) {
                // No thresholds for this input: nothing to classify against.
                const std::string line = "Rule " + rule.i8_EventName + ": " + Prefix(kind) +
                                         std::to_string(n) + " has no thresholds: rule skipped";
                std::printf("%s\n", line.c_str());
                if (log != nullptr) {
                    log(line);
                }
                continue;
            }
            const Threshold& t = kind == kAnalog ? config.aio.ai[static_cast<size_t>(n - 1)]
                                                 : config.ts.ts[static_cast<size_t>(n - 1)];
            if (kind == kTemperature) {
                std::printf("WendleConfig.ts.ts[%d].upperThreshold = <%f> and actual value<%f>\n",
                            n - 1, t.upperThreshold, e.f32_IOValue);
            }
            // The analog service marks a failed reading 99.99: a failure,
            // not an alarm.
            const bool failed = e.f32_IOValue == kFailureValue ||
                                (kind == kAnalog && e.value_text == kAnalogFailureText);
            state = failed                             ? kFailure
                    : e.f32_IOValue > t.upperThreshold ? kAlarm
                    : e.f32_IOValue < t.lowerThreshold ? kLowAlarm
                                                       : kNormal;
        }
        std::printf("Rule %s: %s\n", rule.i8_EventName.c_str(), StateName(state));
        for (int k = 0; k < rule.numberOfActions && k < kMaxActions; ++k) {
            const RelaySetting& s = rule.action[static_cast<size_t>(k)].group[state];
            if ((s.RelayNumber & 0xFFu) == kNoRelay) {
                std::printf("=============Action type = None =============\n");
                break;
            }
            std::printf("CommandString.ui8_RelayNumber = <%d> \n", s.RelayNumber & 0xFF);
            std::printf("CommandString.ui8_RelayAction = <%d> \n", s.RelayAction & 0xFF);
            std::printf("CommandString.ui8_RelayOnTimeOut = <%d> \n", s.RelayOnTimeOut & 0xFF);
            std::printf("CommandString.ui8_RelayOffTimeOut = <%d> \n", s.RelayOffTimeOut & 0xFF);
            commands.push_back(PackPayload(e, s, *seq));
            *seq = *seq >= 999 ? 0 : *seq + 1;
        }
    }
    return commands;
}

}  // namespace gw::wendle
