/*
 * Pushes messages into a worker from the test thread while its handler runs on another, and
 * records what the handler saw. Seen is shared by both threads, hence its mutex. Since handling
 * lags behind Push, the tests wait for a count before they check results, and read the records
 * without the mutex only after Stop.
 */
#include "common/message_worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/wait.h"

namespace {

ReceivedMessage Message(const std::string& topic, const std::string& payload) {
    ReceivedMessage m;
    m.topic = topic;
    m.payload = payload;
    return m;
}

// What the worker's handler saw, filled on the worker thread.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> payloads;
    std::vector<std::thread::id> threads;

    void Add(const ReceivedMessage& m) {
        std::lock_guard<std::mutex> lock(mutex);
        payloads.push_back(m.payload);
        threads.push_back(std::this_thread::get_id());
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return payloads.size();
    }
};

TEST(MessageWorker, HandlesEveryMessageInArrivalOrderOnOneThreadOfItsOwn) {
    Seen seen;
    // With 0 as its limit the worker has to accept all six pushes below, whereas the limit of 2 in
    // the next test refuses some.
    MessageWorker worker(0, [&](const ReceivedMessage& m) {
        if (m.payload == "bad") {
            throw std::runtime_error("cannot handle");  // the next one is handled all the same
        }
        seen.Add(m);
    });
    worker.Start();
    testing::internal::CaptureStdout();
    const std::vector<std::string> sent = {"1", "2", "bad", "3", "4", "5"};
    for (const std::string& payload : sent) {
        EXPECT_TRUE(worker.Push(Message("t", payload)));
    }
    // Six are sent but five are counted, because the handler throws on "bad" before it reaches
    // Add.
    ASSERT_TRUE(gwtest::WaitUntil([&] { return seen.Count() == 5; }));
    worker.Stop();
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Message on t not handled: cannot handle"),
        std::string::npos);
    EXPECT_EQ(seen.payloads, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    for (const std::thread::id& id : seen.threads) {
        EXPECT_EQ(id, seen.threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(MessageWorker, AFullQueueReportsEachDroppedMessage) {
    // The handler is held on its first message, so the queue fills up.
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    Seen seen;
    std::vector<std::string> dropped;  // reported on this (the pushing) thread
    MessageWorker worker(
        2,
        [&](const ReceivedMessage& m) {
            // Add comes before the gate, so the count reaches 1 while the handler is still
            // blocked.
            seen.Add(m);
            std::lock_guard<std::mutex> wait_for_gate(gate);
        },
        [&](const ReceivedMessage& m) { dropped.push_back(m.topic + ":" + m.payload); });
    worker.Start();
    ASSERT_TRUE(worker.Push(Message("t", "in hand")));
    // The first message must have left the queue before the next pushes; otherwise it would take
    // one of the two places and "b" would be refused.
    ASSERT_TRUE(gwtest::WaitUntil([&] { return seen.Count() == 1; }));
    EXPECT_TRUE(worker.Push(Message("t", "a")));
    EXPECT_TRUE(worker.Push(Message("t", "b")));
    EXPECT_FALSE(worker.Push(Message("t", "c")));
    EXPECT_FALSE(worker.Push(Message("u", "d")));
    EXPECT_EQ(dropped, (std::vector<std::string>{"t:c", "u:d"}));

    held.unlock();
    ASSERT_TRUE(gwtest::WaitUntil([&] { return seen.Count() == 3; }));
    worker.Stop();
    EXPECT_EQ(seen.payloads, (std::vector<std::string>{"in hand", "a", "b"}));
}

}  // namespace
