// The poller's four requests: AppDataMultiReq, read request, write request
// and AppDataMultiReqAlarm, told apart by their topic (a read request and a
// write request by their form, on either request topic) and served one after
// the other on one worker thread, so that the MQTT network thread stays free
// for the broker's keepalive.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/message_worker.h"
#include "meter_poller/poller_io.h"

namespace gw::meter {

// A request as the worker gets it: topic, payload text, retain flag.
using IncomingMessage = ReceivedMessage;

// Handles one message (the poller's PerformOnMessageAction). `req_id` is the
// request id shared with the own-timer reads: a write request sets it.
void PerformOnMessageAction(PollerIo& io, const IncomingMessage& message,
                            std::atomic<int32_t>& req_id);

// The worker's handler: PerformOnMessageAction, with a failure of one
// request printed ("Request not handled: ...") and the next one served.
MessageWorker::Handler RequestHandler(PollerIo& io, std::atomic<int32_t>& req_id);

}  // namespace gw::meter
