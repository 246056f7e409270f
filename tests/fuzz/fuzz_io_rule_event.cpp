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
        const gw::records::IoEventReading event = gw::records::ReadIoEvent(IoKindOf(kind), payload);
        Require(event.event.source_id.size() <= 511 && event.event.value.size() <= 511);
        if (event.fault.empty()) {
            // A sound event is the writer's own text: written again, it is
            // read the same.
            const gw::records::IoEventReading again =
                gw::records::ReadIoEvent(IoKindOf(kind), gw::records::WriteIoEvent(event.event));
            Require(again.fault.empty() && again.event.number == event.event.number &&
                    again.event.value == event.event.value &&
                    again.event.source_id == event.event.source_id);
        }
        const std::vector<std::string> commands = CommandsForEvent(config, kind, payload, &seq);
        Require(seq >= 0 && seq <= 999);
        Require(commands.size() <= static_cast<size_t>(config.ui16_NoOfEvents) * kMaxActions);
        Require(event.fault.empty() || commands.empty());
        for (const std::string& command : commands) {
            // The command processor's command message, marks and all.
            Require(command.compare(0, 2, "<,") == 0 &&
                    command.compare(command.size() - 2, 2, ",>") == 0);
        }
    }
    return 0;
}
