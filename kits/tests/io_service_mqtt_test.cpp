/*
 * Exercises the I/O services' message callback by calling it directly with a hand-built message,
 * so no broker is needed. A helper passes the handler through the config's app_data and returns
 * what reached it. The cases cover payload length, retained messages, a null handler and handlers
 * that throw, with printed notices checked through captured stdout.
 */
#include "kits/io_service_mqtt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Received {
    std::string topic;
    std::string payload;
};

// Delivers one message to the I/O services' callback with `handler` as the
// record's app_data; what the handler was called with.
std::vector<Received> Deliver(gw::iosvc::IoMessageHandler* handler, const std::string& bytes,
                              bool retain) {
    std::vector<Received> calls;
    // A handler that brings its own perform keeps it; nothing is recorded then, and the returned
    // vector is empty.
    if (handler != nullptr && !handler->perform) {
        handler->perform = [&calls](const std::string& topic, const std::string& payload) {
            calls.push_back({topic, payload});
        };
    }
    MqttClientConfig cfg;
    cfg.quiet = true;
    cfg.app_data = handler;
    struct mosquitto_message m {};
    m.topic = const_cast<char*>("IOCard1/K736/C/AppDataReq");
    m.payload = const_cast<char*>(bytes.data());
    m.payloadlen = static_cast<int>(bytes.size());
    m.retain = retain;
    gw::iosvc::IoServiceMessageCallback(nullptr, &cfg, &m);
    // The prologue's copy of the message.
    mosquitto_message_free_contents(&cfg.message_broker);
    // The recorder refers to the local vector, so it must not stay in the handler after the
    // return. This also drops a perform set by the caller, which is why a test assigns it again
    // before each delivery.
    if (handler != nullptr)
        handler->perform = nullptr;
    return calls;
}

TEST(IoServiceMessageCallback, HandsTheWholePayloadToTheHandlerUnlessRetainedIsRefused) {
    // The explicit length counts 7 characters, the NUL and 4 more, 12 in all. Without it the
    // string would end at the NUL.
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
    for (const Case& c : cases) {
        gw::iosvc::IoMessageHandler handler;
        handler.retained_notice = c.retained_notice;
        testing::internal::CaptureStdout();
        const std::vector<Received> calls = Deliver(&handler, with_nul, c.retain);
        const std::string out = testing::internal::GetCapturedStdout();
        // ASSERT rather than EXPECT, because a wrong count must end the test before calls[0] is
        // read below.
        ASSERT_EQ(calls.size(), c.calls) << c.retain;
        if (c.calls == 0) {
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
    // An int has no what() text, so this covers the path for exceptions not derived from
    // std::exception, reported as "unexpected failure".
    handler.perform = [](const std::string&, const std::string&) { throw 7; };
    EXPECT_NO_THROW(Deliver(&handler, "x", false));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failure: message not handled: bad payload\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Failure: message not handled: unexpected failure\n"), std::string::npos)
        << out;
}

}  // namespace
