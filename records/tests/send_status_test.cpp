// The send-status acknowledgement: what either forwarder writes the collector
// reads back, and what no forwarder writes is refused.
#include "records/send_status.h"

#include <gtest/gtest.h>

namespace gw::records {
namespace {

TEST(SendStatus, WrittenAcknowledgementReadsBack) {
    struct Case {
        SendStatus ack;
        const char* text;
    };
    const Case cases[] = {
        {{"2024-03-01 10:15:00", 17, 255, "01/03/2024 10:15:02"},
         "<,2024-03-01 10:15:00,17,255,01/03/2024 10:15:02,>"},
        {{"1714557600", 65535, 0, "17/12/2026 10:00:01"},
         "<,1714557600,65535,0,17/12/2026 10:00:01,>"},
        {{"", 0, 0, ""}, "<,,0,0,,>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WriteSendStatus(c.ack), c.text);
        SendStatus read;
        std::string why;
        ASSERT_TRUE(ReadSendStatus(WriteSendStatus(c.ack), &read, &why)) << why;
        EXPECT_EQ(read.read_time, c.ack.read_time);
        EXPECT_EQ(read.record_number, c.ack.record_number);
        EXPECT_EQ(read.status, c.ack.status);
        EXPECT_EQ(read.sent_time, c.ack.sent_time);
    }
    // A writer with a short buffer cuts its text.
    EXPECT_EQ(WriteSendStatus({std::string(300, 'x'), 1, 0, "t"}, 199).size(), 199u);
}

TEST(SendStatus, ReaderRefusesWhatNoForwarderWrites) {
    const std::string t = "01/05/2024 10:00:01";
    const std::string refused[] = {
        "",
        "<",
        "<,2024-05-01 10:00:00,17,255," + t,            // no end mark
        "<,2024-05-01 10:00:00,17,255," + t + ",>,",    // a seventh field
        "<,2024-05-01 10:00:00,17,255,>",               // a field short
        "[,2024-05-01 10:00:00,17,255," + t + ",>",     // start mark
        "<,2024-05-01 10:00:00,17,255," + t + ",>\n",   // end mark
        "<,2024-05-01 10:00:00,,255," + t + ",>",       // number empty
        "<,2024-05-01 10:00:00,-1,255," + t + ",>",     // number signed
        "<,2024-05-01 10:00:00, 17,255," + t + ",>",    // number with a blank
        "<,2024-05-01 10:00:00,17x,255," + t + ",>",    // number with a tail
        "<,2024-05-01 10:00:00,65536,255," + t + ",>",  // number beyond 16 bits
        "<,2024-05-01 10:00:00,17,1," + t + ",>",       // status neither 0 nor 255
        "<,2024-05-01 10:00:00,17,0255," + t + ",>",
        "<,2024-05-01 10:00:00,17,+255," + t + ",>",
        "<,2024-05-01 10:00:00,17,," + t + ",>",
        "<," + std::string(28, 't') + ",17,255," + t + ",>",  // read time too long
        "<,2024-05-01 10:00:00,17,255," + std::string(28, 't') + ",>",
        "<,2024-05-01 10:00:00,17,255," + t + ",>" + std::string(460, ' '),  // over 499
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        SendStatus ack{"kept", 9, 255, "kept"};
        std::string why;
        EXPECT_FALSE(ReadSendStatus(text, &ack, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(ack.read_time, "kept");
        EXPECT_EQ(ack.record_number, 9);
    }
    // The limits themselves are accepted.
    SendStatus ack;
    std::string why;
    EXPECT_TRUE(ReadSendStatus("<," + std::string(27, 't') + ",17,0," + std::string(27, 's') + ",>",
                               &ack, &why))
        << why;
}

}  // namespace
}  // namespace gw::records
