// One worker thread fed in order: the MQTT network thread only copies a
// received message and queues it; the worker handles the messages one after
// the other, in arrival order, so long field or server work never starves the
// broker connection's keepalive.
//
// A bounded queue drops a message that finds it full and reports every such
// message through the daemon's own reporter: a drop is never silent.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// How many messages a daemon's worker lets wait: a worker that falls this far
// behind drops the next message and says so (each daemon its own line), so
// that a stuck output cannot grow the daemon's memory without bound.
constexpr size_t kMessageQueueMax = 1000;

// A message as the worker keeps it.
struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
    int qos = 0;
};

class MessageWorker {
  public:
    using Handler = std::function<void(const ReceivedMessage&)>;
    using DropReporter = std::function<void(const ReceivedMessage&)>;

    // `bound`: messages that may wait (0: no bound). `handle` runs on the
    // worker thread for each message; `report_drop` on the pushing thread for
    // each message dropped at the bound.
    MessageWorker(size_t bound, Handler handle, DropReporter report_drop = nullptr);
    // Stops the thread (see Stop).
    ~MessageWorker();
    MessageWorker(const MessageWorker&) = delete;
    MessageWorker& operator=(const MessageWorker&) = delete;

    // Starts the thread; a second call does nothing.
    void Start();
    // Queues `message`; false when it was dropped (the queue was full).
    bool Push(ReceivedMessage message);
    // Ends the thread after the message in hand; what still waits is not
    // handled. Safe to call more than once.
    void Stop();

  private:
    void Run();

    const size_t bound_;
    const Handler handle_;
    const DropReporter report_drop_;
    std::mutex queue_mutex_;  // guards queue_ and stopping_
    std::condition_variable queue_ready_;
    std::deque<ReceivedMessage> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
