// The poller's four requests: AppDataMultiReq, read request, write request
// and AppDataMultiReqAlarm, told apart by their topic and served one after
// the other on one worker thread, so that the MQTT network thread stays free
// for the broker's keepalive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "meter_poller/poller_io.h"

namespace gw::meter {

struct IncomingMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

// Handles one message (the poller's PerformOnMessageAction). `req_id` is the
// request id shared with the own-timer reads: a write request sets it.
void PerformOnMessageAction(PollerIo& io, const IncomingMessage& message,
                            std::atomic<int32_t>& req_id);

// A FIFO served by one thread.
class RequestWorker {
  public:
    RequestWorker(PollerIo& io, std::atomic<int32_t>& req_id) : io_(io), req_id_(req_id) {}
    ~RequestWorker();
    RequestWorker(const RequestWorker&) = delete;
    RequestWorker& operator=(const RequestWorker&) = delete;

    void Start();
    // Called by the message callback; never blocks on field work.
    void Enqueue(IncomingMessage message);
    void Stop();

  private:
    void Run();

    PollerIo& io_;
    std::atomic<int32_t>& req_id_;
    std::mutex queue_mutex_;
    std::condition_variable queue_cond_;
    std::deque<IncomingMessage> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace gw::meter
