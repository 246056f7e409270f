/*
 * Feeds hand-built messages to the I/O services' callback without a broker and checks what reaches
 * the handler and what is printed. The test's own thread plays the network thread. Two helpers
 * deliver a message, one with the handler as given and one that adds a recorder; the last test
 * puts a real MessageWorker between callback and handler.
 */
#include "common/kits/io_service_mqtt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/message_worker.h"

namespace {

// Holds copies of the arguments of one perform call, so they can be checked after the callback has
// returned.
struct Received {
    std::string topic;
    std::string payload;
};

// Delivers one message to the I/O services' callback with `handler` as the
// record's app_data, as the network thread does.
void DeliverAsIs(gw::iosvc::IoMessageHandler* handler, const std::string& bytes, bool retain) {
    MqttClientConfig cfg;
    cfg.quiet = true;
    cfg.app_data = handler;
    struct mosquitto_message m {};
    // The fields of mosquitto_message are not const, hence the casts.
    m.topic = const_cast<char*>("IOCard1/K736/C/AppDataReq");
    m.payload = const_cast<char*>(bytes.data());
    // The length travels separately from the bytes, so a NUL inside the payload doesn't end it.
    m.payloadlen = static_cast<int>(bytes.size());
    m.retain = retain;
    gw::iosvc::IoServiceMessageCallback(nullptr, &cfg, &m);
    // The prologue's copy of the message.
    mosquitto_message_free_contents(&cfg.message_broker);
}

// The same with a handler that records its calls; what it was called with.
std::vector<Received> Deliver(gw::iosvc::IoMessageHandler* handler, const std::string& bytes,
                              bool retain) {
    std::vector<Received> calls;
    // A perform set by the test is kept; the returned vector then stays empty.
    if (handler != nullptr && !handler->perform) {
        handler->perform = [&calls](const std::string& topic, const std::string& payload) {
            calls.push_back({topic, payload});
        };
    }
    DeliverAsIs(handler, bytes, retain);
    // The recorder refers to the local `calls`, so it must not stay in the handler after this
    // function returns. A perform set by the test is cleared too and has to be set again before
    // the next delivery.
    if (handler != nullptr)
        handler->perform = nullptr;
    return calls;
}

TEST(IoServiceMessageCallback, HandsTheWholePayloadToTheHandlerUnlessRetainedIsRefused) {
    // The explicit length keeps the NUL and what follows: 7 characters, the NUL and "tail" make
    // 12. Without it the string would end after 7.
    const std::string with_nul("<,1,7,>\0tail", 12);
    struct Case {
        const char* retained_notice;
        bool retain;
        size_t calls;
    };
    const Case cases[] = {
        {nullptr, false, 1},
        {nullptr, true, 1},  // a service that takes retained messages
        {"Retained command ignored: topic", false, 1},
        {"Retained command ignored: topic", true, 0},
    };
    // Only the pairing of a notice with a retained message refuses the call; either one alone lets
    // it through.
    for (const Case& c : cases) {
        gw::iosvc::IoMessageHandler handler;
        handler.retained_notice = c.retained_notice;
        testing::internal::CaptureStdout();
        const std::vector<Received> calls = Deliver(&handler, with_nul, c.retain);
        const std::string out = testing::internal::GetCapturedStdout();
        // ASSERT ends the test on a mismatch, so calls[0] is read below only when it exists.
        ASSERT_EQ(calls.size(), c.calls) << c.retain;
        if (c.calls == 0) {
            // The exact comparison also shows that no prologue line was printed.
            EXPECT_EQ(out, "Retained command ignored: topic <IOCard1/K736/C/AppDataReq>\n");
        }
        if (c.calls == 1) {
            EXPECT_EQ(calls[0].topic, "IOCard1/K736/C/AppDataReq");
            EXPECT_EQ(calls[0].payload, with_nul);  // not cut at the NUL
        }
    }
    EXPECT_TRUE(Deliver(nullptr, "x", false).empty());  // no handler: nothing happens
}

TEST(IoServiceMessageCallback, AFailingHandlerDoesNotLeaveTheCallback) {
    gw::iosvc::IoMessageHandler handler;
    handler.perform = [](const std::string&, const std::string&) {
        throw std::runtime_error("bad payload");
    };
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(Deliver(&handler, "x", false));
    // An int carries no what(), so the fixed text "unexpected failure" is expected for it. Deliver
    // cleared the first perform, so this one has to be assigned before the second delivery.
    handler.perform = [](const std::string&, const std::string&) { throw 7; };
    EXPECT_NO_THROW(Deliver(&handler, "x", false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failure: message not handled: bad payload\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Failure: message not handled: unexpected failure\n"), std::string::npos)
        << out;
}

// A service with a worker: the network thread only queues; the handler runs
// on the worker, in arrival order, with each payload whole, and a failure
// there is reported and the next message still handled.
TEST(IoServiceMessageCallback, WithAWorkerTheHandlerRunsThereInArrivalOrder) {
    std::mutex calls_mutex;  // guards payloads and threads
    std::condition_variable called;
    std::vector<std::string> payloads;
    std::vector<std::thread::id> threads;
    gw::iosvc::IoMessageHandler handler;
    handler.perform = [&](const std::string&, const std::string& payload) {
        std::lock_guard<std::mutex> lock(calls_mutex);
        payloads.push_back(payload);
        threads.push_back(std::this_thread::get_id());
        called.notify_all();
        // Thrown after the payload is recorded, so the failing message still counts towards the
        // total awaited below.
        if (payload == "throw")
            throw std::runtime_error("bad relay");
    };
    // The handler is declared before the worker and so destroyed after it, as the worker keeps its
    // address. The link back can be set only once the worker exists, and is in place before the
    // first delivery.
    MessageWorker worker(gw::iosvc::kIoQueueMax, gw::iosvc::PerformOnWorker(&handler),
                         gw::iosvc::ReportDroppedMessage("Test"));
    handler.worker = &worker;
    worker.Start();
    // The first payload is 11 characters and a NUL, 12 bytes, to show that the queue keeps the
    // zero byte.
    const std::vector<std::string> sent = {std::string("<,2,1,1,5,>\0", 12), "throw", "<,2,2,1,6,>",
                                           "<,2,1,0,7,>"};
    testing::internal::CaptureStdout();
    // The record and its message copy are gone when each delivery returns, so a payload that
    // arrives intact later shows that the queue holds its own.
    for (const std::string& bytes : sent)
        DeliverAsIs(&handler, bytes, false);
    {
        std::unique_lock<std::mutex> lock(calls_mutex);
        // The predicate is tested before waiting, so calls that finished earlier are not missed;
        // the 10 seconds are only an upper limit.
        ASSERT_TRUE(called.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return payloads.size() == sent.size(); }));
    }
    // Stopped before the captured output is taken and before the vectors are read, which happens
    // below without the mutex.
    worker.Stop();
    const std::string out = testing::internal::GetCapturedStdout();
    // One comparison covers the order, the kept NUL and the handling of the messages after the
    // throwing one.
    EXPECT_EQ(payloads, sent);
    for (const std::thread::id& id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_NE(out.find("Failure: message not handled: bad relay\n"), std::string::npos) << out;
}

}  // namespace
