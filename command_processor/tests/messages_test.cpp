// The request messages and the HealthEvent, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_processor/ravelle_messages.h"

namespace gw::command {
namespace {

// The id 300 does not fit in a byte and still goes out as 300, and -1 keeps its sign.
TEST(Packers, IORequestCarriesTheWholeRequestId) {
    EXPECT_EQ(PackIORequestPublishMsg(0, 1, 18), "<,0,1,18,>");
    EXPECT_EQ(PackIORequestPublishMsg(1, 2, 300), "<,1,2,300,>");
    EXPECT_EQ(PackIORequestPublishMsg(3, 2, -1), "<,3,2,-1,>");
}

// All three calls share one record, so their order matters: the first message starts with 0 and
// the later two with 12, while the request id follows each call.
TEST(Packers, ReadRs485KeepsTheApplicationIdBetweenRequests) {
    ApplicationIdRecord app;
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {3, 7, true}, 1), "<,0,1,3,7,>");
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {1, 5, true}, 20), "<,12,20,1,5,>");
    EXPECT_EQ(PackReadRs485RequestPublishMsg(app, {3, 7, true}, 21), "<,12,21,3,7,>");
}

// The values' # separators become commas. Here the request id is narrowed to a byte, so 300 goes
// out as 300 - 256 = 44. The last check shows that packing leaves the command's own text
// unchanged, so it can be packed twice.
TEST(Packers, WriteRs485PutsTheValuesBehindTheCount) {
    WriteRs485Command w{1, 5, 16, 100, 2, "#10#20"};
    EXPECT_EQ(PackWriteRs485RequestPublishMsg(w, 9), "<,9,1,5,16,100,2,10,20>");
    EXPECT_EQ(PackWriteRs485RequestPublishMsg(w, 300), "<,44,1,5,16,100,2,10,20>");
    EXPECT_EQ(w.data, "#10#20");
}

// The second field is a real tab character without quotes, while the frame marks carry theirs.
TEST(Packers, ReadAll) {
    EXPECT_EQ(PackReadAllRequest(19), "\"<\",\t,19,\">\"");
}

// The second case makes the publish return 1, which shows that the caller gets the callback's own
// result and that a failure brings no second attempt.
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
                // Topic and payload are joined into one text, so a single comparison covers both
                // as well as the number of publishes.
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
