// The forwarders' record queue: the MQTT network thread only copies a record
// and queues it for the forwarder's worker (common/message_worker.h), which
// sends it on and acknowledges it. The collector keeps at most one record per
// source in flight, so the queue stays short; beyond the bound a record is
// dropped, unacknowledged, and the collector sends it again.
#pragma once

#include <cstddef>
#include <string>

#include "common/message_worker.h"

namespace gw::fwd {

// Records that may wait for the worker.
constexpr size_t kRecordQueueMax = kMessageQueueMax;

// Prints and logs (through `log`) each dropped record: the collector sends
// it again, but an operator must see that the forwarder falls behind.
MessageWorker::DropReporter RecordDropReporter(void (*log)(const std::string&));

}  // namespace gw::fwd
