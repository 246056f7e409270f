/*
 * Hands messages from the pushing threads to one handler thread through a mutex-guarded deque.
 * Push appends and signals; Run takes the front message and calls the handler with the mutex
 * released, so a slow handler does not block Push. Stop raises a flag that Run checks before the
 * queue, which ends the thread even with messages waiting.
 */
#include "common/message_worker.h"

#include <cstdio>
#include <exception>
#include <utility>

MessageWorker::MessageWorker(size_t bound, Handler handle, DropReporter report_drop)
    : bound_(bound), handle_(std::move(handle)), report_drop_(std::move(report_drop)) {}

MessageWorker::~MessageWorker() {
    Stop();
}

void MessageWorker::Start() {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // A stopped worker stays stopped: stopping_ is never cleared.
    if (thread_.joinable() || stopping_)
        return;
    thread_ = std::thread([this] { Run(); });
}

bool MessageWorker::Push(ReceivedMessage message) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        if (bound_ == 0 || queue_.size() < bound_) {
            queue_.push_back(std::move(message));
            queue_ready_.notify_one();
            return true;
        }
    }
    // Only an accepted message is moved from, so the reporter still gets this one whole, outside
    // the lock.
    if (report_drop_)
        report_drop_(message);
    else
        std::printf("Message queue full: message on %s dropped\n", message.topic.c_str());
    return false;
}

void MessageWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        stopping_ = true;
    }
    queue_ready_.notify_one();
    // A handler that calls Stop is on the worker thread, which cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void MessageWorker::Run() {
    for (;;) {
        ReceivedMessage message;
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            queue_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            message = std::move(queue_.front());
            queue_.pop_front();
        }
        // The daemon's handler reports its own failures; this only keeps the
        // worker alive for the next message.
        try {
            handle_(message);
        } catch (const std::exception& e) {
            std::printf("Message on %s not handled: %s\n", message.topic.c_str(), e.what());
        } catch (...) {
            std::printf("Message on %s not handled\n", message.topic.c_str());
        }
    }
}
