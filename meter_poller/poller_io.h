// What the poller's field work shares: the configuration (read-only after
// start-up), the one lock of the Modbus lines and the publisher.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "meter_poller/send_params.h"

namespace gw::meter {

// Publishes one message (topic, payload without terminator) once and logs it;
// 0 or -1. The daemon's form is Mosquitto_Publish.
using PublishFn = std::function<int(const std::string& topic, const std::string& payload)>;

struct PollerIo {
    const SendParams& params;
    // Held for a whole meter read (first block to published record), a whole
    // write and each alarm-pass meter try, so frames of the network thread's
    // requests and the main thread's alarm pass never interleave on a line.
    std::mutex& bus_mutex;
    PublishFn publish;
};

}  // namespace gw::meter
