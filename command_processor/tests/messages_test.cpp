// The four request and control messages, the CommandResponse and the
// HealthEvent, byte for byte, with their NUL where the receiver expects one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_processor/ravelle_messages.h"

namespace gw::command {
namespace {

std::string Nul(const std::string& text) {
    return text + std::string(1, '\0');
}

TEST(Packers, ControlData) {
    ControlRecord relay{2, 2, 1, 0.0f};
    EXPECT_EQ(PackControlDataPublishMsg(relay, 5), Nul("<,2,2,1,5,>"));
    ControlRecord off{2, 4, 0, 0.0f};
    EXPECT_EQ(PackControlDataPublishMsg(off, 0), Nul("<,2,4,0,0,>"));
    ControlRecord ao{4, 1, 0, 12.5f};
    EXPECT_EQ(PackControlDataPublishMsg(ao, 5), Nul("<,4,1,12.50,5,>"));
    ControlRecord other{3, 1, 1, 2.0f};
    EXPECT_EQ(PackControlDataPublishMsg(other, 7), Nul("<,3,1,7,>"));
}

TEST(Packers, IORequestCarriesTheWholeRequestId) {
    EXPECT_EQ(PackIORequestPublishMsg(0, 1, 18), "<,0,1,18,>");
    EXPECT_EQ(PackIORequestPublishMsg(1, 2, 300), "<,1,2,300,>");
    EXPECT_EQ(PackIORequestPublishMsg(3, 2, -1), "<,3,2,-1,>");
}

TEST(Packers, ReadRs485KeepsTheApplicationIdBetweenRequests) {
    ApplicationIdRecord app;
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {3, 7, true}, 1), "<,0,1,3,7,>");
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {1, 5, true}, 20), "<,12,20,1,5,>");
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {3, 7, true}, 21), "<,12,21,3,7,>");
}

TEST(Packers, WriteRs485PutsTheValuesBehindTheCount) {
    WriteRs485Command w{1, 5, 16, 100, 2, "#10#20"};
    EXPECT_EQ(PackWriteRs485RequestPublishMsg(w, 9), "<,9,1,5,16,100,2,10,20>");
    EXPECT_EQ(PackWriteRs485RequestPublishMsg(w, 300), "<,44,1,5,16,100,2,10,20>");
    EXPECT_EQ(w.data, "#10#20");
}

TEST(Packers, ResponseAndReadAll) {
    EXPECT_EQ(BuildCommandResponse(17, "READIO=SUCCESS", "2024-05-01 10:20:30"),
              Nul("<,17,READIO=SUCCESS,2024-05-01 10:20:30,>"));
    EXPECT_EQ(BuildCommandResponse(300, "DO=FAIL", "2024-05-01 10:20:30"),
              Nul("<,44,DO=FAIL,2024-05-01 10:20:30,>"));
    EXPECT_EQ(BuildCommandResponse(-1, "X", "s"), Nul("<,255,X,s,>"));
    EXPECT_EQ(PackReadAllRequest(19), "\"<\",\t,19,\">\"");
}

TEST(Packers, HealthEventGoesOnceOnItsTopicAndTellsThePublishResult) {
    const struct {
        HealthEventPubData event;
        const char* topic;
        int publish_result;
        const char* payload;
    } cases[] = {
        {{1, 101, 1, "2024-03-04 10:20:30"},
         "IOCard1/K736/C/HealthEvent",
         0,
         "\"<\",1,101,1,\"2024-03-04 10:20:30\",\">\""},
        {{1, 101, 0, "2024-03-04 10:20:31"},
         "IOCard1/K736/C/HealthEvent",
         1,
         "\"<\",1,101,0,\"2024-03-04 10:20:31\",\">\""},
        {{2, 7, 1, "2025-01-01 00:00:00"},
         "site/health",
         0,
         "\"<\",2,7,1,\"2025-01-01 00:00:00\",\">\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        std::vector<std::string> sent;
        const int rc = PublishHealthEvent(
            c.event, c.topic, [&](const std::string& topic, const std::string& payload) {
                sent.push_back(topic + " " + payload);
                return c.publish_result;
            });
        EXPECT_EQ(rc, c.publish_result);
        // One publish, no terminating zero.
        EXPECT_EQ(sent, std::vector<std::string>{std::string(c.topic) + " " + c.payload});
    }
}

}  // namespace
}  // namespace gw::command
