// CommandResponse: the command processor's answer, read back; anything but
// its form is refused.
#include "records/command_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::records {
namespace {

// Adds the one NUL byte that ends a written response. It is appended by count because a
// std::string built from a plain literal stops at the first NUL and would lose it.
std::string Nul(const std::string& text) {
    return text + std::string(1, '\0');
}

TEST(CommandResponse, WhatTheWriterWritesIsReadBack) {
    const struct {
        CommandResponse response;
        std::string text;
        // Kept apart from response.request_id because only the low 8 bits are sent: 300 - 256
        // reads back as 44, and -1 as 255.
        int32_t id_read;
    } cases[] = {
        {{17, "READIO=SUCCESS", "2024-05-01 10:20:30"},
         Nul("<,17,READIO=SUCCESS,2024-05-01 10:20:30,>"),
         17},
        {{300, "DO=FAIL", "2024-05-01 10:20:30"}, Nul("<,44,DO=FAIL,2024-05-01 10:20:30,>"), 44},
        {{-1, "WRITERS485Data=INVALID_COMMAND", "2025-12-31 23:59:59"},
         Nul("<,255,WRITERS485Data=INVALID_COMMAND,2025-12-31 23:59:59,>"),
         255},
        {{0, "RELAY=SUCCESS", "2024-05-01 10:20:30"},
         Nul("<,0,RELAY=SUCCESS,2024-05-01 10:20:30,>"),
         0},
    };
    for (const auto& c : cases) {
        const std::string text = WriteCommandResponse(c.response);
        // std::string compares the length as well, so a missing or doubled final NUL fails here.
        EXPECT_EQ(text, c.text);
        const std::optional<CommandResponse> read = ReadCommandResponse(text);
        // ASSERT leaves the test at once, since reading through an empty optional below would be
        // undefined.
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->request_id, c.id_read);
        EXPECT_EQ(read->result, c.response.result);
        EXPECT_EQ(read->stamp, c.response.stamp);
    }
    // The writer writes what it is given.
    EXPECT_EQ(WriteCommandResponse({-1, "X", "s"}), Nul("<,255,X,s,>"));
    // The same reduction on its own, matching the 300 case in the table.
    EXPECT_EQ(ReplyId(300), 44u);
}

TEST(CommandResponse, MalformedResponsesAreRefused) {
    // The list is a temporary, but the range-for keeps it alive until the loop ends, so the
    // reference stays valid.
    for (const std::string& bad : std::vector<std::string>{
             "<,255,X,s,>",
             "<,17,READIO=SUCCESS,2024-05-01 10:20:30",  // no end mark
             "<,17,READIO=SUCCESS,2024-05-01 10:20:30,>,",
             "[,17,READIO=SUCCESS,2024-05-01 10:20:30,>",
             "<,256,READIO=SUCCESS,2024-05-01 10:20:30,>",  // beyond 8 bits
             "<,-1,READIO=SUCCESS,2024-05-01 10:20:30,>",
             "<,0017,READIO=SUCCESS,2024-05-01 10:20:30,>",
             "<,,READIO=SUCCESS,2024-05-01 10:20:30,>",
             "<,17,READIO=DONE,2024-05-01 10:20:30,>",             // no such outcome
             "<,17,WriteRS485Data=SUCCESS,2024-05-01 10:20:30,>",  // the command's word, not its
                                                                   // result's
             "<,17,READIO,2024-05-01 10:20:30,>",
             "<,17,READIO=SUCCESS,2024-05-01,>",           // no time
             "<,17,READIO=SUCCESS,01/05/2024 10:20:30,>",  // another stamp form
             "<,17,READIO=SUCCESS,2024-05-01T10:20:30,>",
             "",
         }) {
        // EXPECT lets the loop go on, so one run names each text that was wrongly accepted.
        EXPECT_FALSE(ReadCommandResponse(bad)) << bad;
    }
}

}  // namespace
}  // namespace gw::records
