// Drives the rule engine's event reader and rule evaluation with arbitrary
// event payloads, read as each of the three event kinds (digital, analog,
// temperature) against a fixed set of rules: triggers on inputs with and
// without thresholds, and actions of every relay action code, the "no
// relay" setting among them. The commands must stay within what the rules
// can ask for and the sequence counter within 0..999.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rule_engine/rules.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::wendle;

using gwfuzz::Require;

// Rules on DI1, DI3, AI1, AI2, AI5 (no thresholds), TS1 and TS2; two
// actions each, whose settings run through relay actions 0..5 and end with
// the "no relay" setting in one state.
WendleConfig Rules() {
    WendleConfig c;
    const struct {
        SensorType kind;
        uint16_t number;
    } triggers[][2] = {
        {{kDigital, 1}, {kDigital, 3}}, {{kAnalog, 1}, {kAnalog, 2}},
        {{kAnalog, 5}, {kAnalog, 5}},   {{kTemperature, 1}, {kTemperature, 2}},
        {{kDigital, 3}, {kAnalog, 2}},
    };
    c.ui16_NoOfEvents = sizeof triggers / sizeof triggers[0];
    uint16_t code = 0;
    for (size_t i = 0; i < c.ui16_NoOfEvents; ++i) {
        Event& e = c.events[i];
        e.i8_EventName = "Rule" + std::to_string(i + 1);
        e.eventEnable = 1;
        e.numberOfTriggers = 2;
        e.trigger[0] = {triggers[i][0].kind, triggers[i][0].number, 1};
        e.trigger[1] = {triggers[i][1].kind, triggers[i][1].number, 0};
        e.numberOfActions = 2;
        for (size_t k = 0; k < 2; ++k) {
            for (size_t g = 0; g < 4; ++g) {
                const uint16_t relay =
                    static_cast<uint16_t>((i + k + g) % 7 == 6 ? kNoRelay : (g + 1) + 10 * k);
                e.action[k].group[g] = {relay, static_cast<uint16_t>(code++ % 6), 30, 300};
            }
        }
    }
    c.aio.ai[0] = {40.0f, 10.0f};
    c.aio.ai[1] = {18.0f, 4.0f};
    c.ts.ts[0] = {45.0f, 5.0f};
    c.ts.ts[1] = {60.0f, -10.0f};
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Rule evaluation prints every step.
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const WendleConfig config = Rules();
    const std::string payload(reinterpret_cast<const char*>(data), size);

    (void)EventKind(payload);
    int32_t seq = 990;  // near the wrap
    for (const SensorType kind : {kDigital, kAnalog, kTemperature}) {
        const ParsedEvent event = ParseEvent(kind, payload);
        Require(event.ui8_ReadTimeStamp.size() <= 24);
        Require(event.i8_SrcId.size() <= 511 && event.value_text.size() <= 511);
        const std::vector<std::string> commands = CommandsForEvent(config, kind, payload, &seq);
        Require(seq >= 0 && seq <= 999);
        Require(commands.size() <= static_cast<size_t>(config.ui16_NoOfEvents) * kMaxActions);
        for (const std::string& command : commands) {
            if (event.ui8_StartMark != 0) {
                Require(command[0] == event.ui8_StartMark);
            }
            if (event.ui8_EndMark != 0) {
                Require(command.back() == event.ui8_EndMark);
            }
        }
    }
    return 0;
}
