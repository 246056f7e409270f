#include "rule_engine/rules.h"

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
constexpr size_t kMaxPayloadChars = 511;
constexpr size_t kMaxStampChars = 24;

std::string Unquoted(const std::string& field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        return field.substr(1, field.size() - 2);
    }
    return field;
}

const char* Prefix(SensorType kind) {
    return kind == kDigital ? "DI" : kind == kAnalog ? "AI" : "TS";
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
    const std::string text = payload.substr(0, payload.find('\0')).substr(0, kMaxPayloadChars);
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
    ParsedEvent e;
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
    if (const std::string* f = field(3)) {
        const std::string name = Unquoted(*f);
        const std::string prefix = Prefix(kind);
        if (name.compare(0, prefix.size(), prefix) == 0) {
            // Read as the board's 32-bit C library reads it: an input number
            // beyond 32 bits saturates there (and names no input), where a
            // 64-bit read would wrap it onto a configured input.
            e.ui8_IONumber =
                static_cast<uint8_t>(gw::StrToLong32(name.c_str() + prefix.size(), nullptr, 10));
        }
    }
    if (const std::string* f = field(4)) {
        e.value_text = Unquoted(*f);
        if (kind == kDigital) {
            e.ui8_IOValue =
                static_cast<uint8_t>(gw::StrToLong32(e.value_text.c_str(), nullptr, 10));
        } else {
            e.f32_IOValue = std::strtof(e.value_text.c_str(), nullptr);
        }
    }
    if (const std::string* f = field(5)) {
        e.ui8_ReadTimeStamp = f->substr(0, kMaxStampChars);
    }
    if (const std::string* f = field(6); f && !Unquoted(*f).empty()) {
        e.ui8_EndMark = Unquoted(*f)[0];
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
    std::printf("ui8_StartMark = %c, i8_SrcId = %s, ui8_IOType = %d, ui8_IONumber = %d\n",
                e.ui8_StartMark != 0 ? e.ui8_StartMark : ' ', e.i8_SrcId.c_str(), e.ui8_IOType,
                e.ui8_IONumber);
    if (kind == kDigital && e.ui8_IOValue == 8) {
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
            state = e.ui8_IOValue == 9                     ? kFailure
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
