// Lorrick, the RS232 poller: start-up, and the requests served one after the
// other on the message worker's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rs232_poller/rs232_config.h"

namespace gw::rs232 {

// The whole life of the daemon: returns main()'s status (0 another instance
// runs, -1 start-up failed), or does not return while it runs.
int RunLorrick(int argc, char** argv);

// A request as PerformOnMessageAction reads it: what to read and how to
// publish it, or why nothing is read.
struct RequestPlan {
    int record_type = -1;          // -1: nothing to read
    std::vector<int32_t> devices;  // device numbers to read, in order
    int32_t req_id = 0;
    int32_t interface_id = 0;
    std::string refusal;  // why a request of application 13 was refused
};

// PerformOnMessageAction's decision for `topic` and `payload`. Requests are
// "<,13,<req id>,<interface>,>" on PellmarSubTopic1 (every device), and with
// a fifth field the requested meter on PellmarSubTopic2 ("<,13,<req id>,
// <interface>,<MeterID>,>": every device of that MeterID) and
// PellmarSubTopic3 ("...,<device number>,>"). Fields must be whole numbers,
// the interface 1, the meter one that is configured; otherwise the request is
// refused (`refusal` says why) and nothing is read. Another application id or
// topic: no plan and no refusal.
RequestPlan PlanRequest(const LorrickParams& params, const std::string& topic,
                        const std::string& payload);

}  // namespace gw::rs232
