// Drives what the meter poller makes of the registers and bits a meter
// answers (over Modbus TCP or RTU) for its alarm and event definitions: the
// value text of each data type, and the alarm and event evaluation with its
// hysteresis, over a sequence of reads. Whatever the meter sends, a
// definition's status bit must follow its set flag, and its state text the
// last set or reset.
//
// Input: reads of 6 bytes each: the definition (one per data type, 0..12,
// the last unsupported), the function code (1..4), then 4 bytes of register
// or bit data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "meter_poller/alarm_evaluation.h"
#include "records/register_values.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::meter;

using gwfuzz::Require;

constexpr int kDefinitions = 13;

// One definition per data type, with bands in the type's own notation.
std::vector<RegisterDefinition> Definitions() {
    std::vector<RegisterDefinition> defs(kDefinitions);
    for (int t = 0; t < kDefinitions; ++t) {
        RegisterDefinition& d = defs[static_cast<size_t>(t)];
        d.Enabled = 1;
        d.Name = "Def" + std::to_string(t);
        d.DataType = t;
        d.RegisterCount =
            gw::records::RegistersNeeded(t) > 0 ? gw::records::RegistersNeeded(t) : 1 + t % 2;
        d.UpperThreshold = t == 0 ? "FF00" : t == 11 ? "1" : "1000";
        d.LowerThreshold = t == 0 ? "10" : t == 5 || t == 9 ? "-1000" : "10";
        d.UpperHysteresis = t == 0 ? "F" : "5.5";
        d.LowerHysteresis = t == 0 ? "F" : "5";
    }
    return defs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Evaluation prints every step.
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<RegisterDefinition> base = Definitions();
    auto meter = std::make_unique<MeterAlarmState>();
    for (size_t at = 0; at + 6 <= size; at += 6) {
        const int index = data[at] % kDefinitions;
        RegisterDefinition def = base[static_cast<size_t>(index)];
        def.FunctionCode = 1 + data[at + 1] % 4;
        const uint16_t regs[2] = {static_cast<uint16_t>((data[at + 2] << 8) | data[at + 3]),
                                  static_cast<uint16_t>((data[at + 4] << 8) | data[at + 5])};
        const uint8_t bits[4] = {data[at + 2], data[at + 3], data[at + 4], data[at + 5]};
        std::string text;
        if (!FormatDefinitionValue(def, regs, bits, text)) {
            Require(text.empty());
            continue;
        }
        Require(!text.empty() && text.size() < 100);
        if ((data[at + 1] & 0x10u) != 0) {
            EvaluateEvent(def, index, text, *meter, (data[at + 1] & 0x20u) != 0);
        } else {
            EvaluateAlarm(def, index, text, *meter);
        }
    }
    const MeterAlarmState& m = *meter;
    Require((m.gui32_AlarmStatus >> kDefinitions) == 0 &&
            (m.gui32_EventStatus >> kDefinitions) == 0);
    for (int i = 0; i < kDefinitions; ++i) {
        const DefinitionState& a = m.Alarms[static_cast<size_t>(i)];
        const DefinitionState& e = m.Events[static_cast<size_t>(i)];
        Require(((m.gui32_AlarmStatus >> i) & 1u) == static_cast<uint32_t>(a.SetFlag));
        Require(((m.gui32_EventStatus >> i) & 1u) == static_cast<uint32_t>(e.SetFlag));
        Require(a.State.empty() || a.State == (a.SetFlag == 1 ? "1" : "0"));
        Require(e.State.empty() || e.State == (e.SetFlag == 1 ? "1" : "0"));
    }
    return 0;
}
