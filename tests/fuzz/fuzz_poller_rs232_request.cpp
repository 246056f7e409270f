// Drives the RS232 poller's request reading with arbitrary payloads on each
// of its subscribed topics (and one it does not serve): the plan of
// PerformOnMessageAction must name only configured devices, and only for a
// request it accepted.
//
// Input: one byte choosing the topic, then the request payload.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "rs232_poller/lorrick_app.h"
#include "rs232_poller/rs232_reads.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::rs232;

using gwfuzz::Require;

// Three devices; MeterID 7 twice (both are read for it).
std::unique_ptr<LorrickParams> Settings() {
    auto params = std::make_unique<LorrickParams>();
    params->Topics.i8_PellmarSubTopics[0] = "IOCard1/K736/E/AppDataMultiReqRS232";
    params->Topics.i8_PellmarSubTopics[1] = "IOCard1/K736/IREQ/RS232DataRequest";
    params->Topics.i8_PellmarSubTopics[2] = "IOCard1/K736/E/AppDataMultiReqAlarmRS232";
    params->Port.i32_NumberOfMeters = 3;
    const int32_t meter_ids[] = {7, 3, 7};
    for (int i = 0; i < 3; ++i) {
        params->Port.Devices[i].MeterID = meter_ids[i];
        params->Port.Devices[i].InterfaceID = 1;
    }
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<LorrickParams> params = Settings();
    if (size < 1) {
        return 0;
    }
    const int topic_index = data[0] % 4;
    const std::string topic = topic_index < 3 ? params->Topics.i8_PellmarSubTopics[topic_index]
                                              : std::string("IOCard1/K736/E/AppDataMultiReq");
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);

    const RequestPlan plan = PlanRequest(*params, topic, payload);
    if (plan.record_type == -1) {
        Require(plan.devices.empty());
        return 0;
    }
    Require(plan.refusal.empty() && !plan.devices.empty());
    Require(plan.interface_id == 1);
    Require(plan.record_type == kRecordMulti || plan.record_type == kRecordData ||
            plan.record_type == kRecordAlarm);
    for (const int32_t n : plan.devices) {
        Require(n >= 1 && n <= params->Port.i32_NumberOfMeters);
    }
    return 0;
}
