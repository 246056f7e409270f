// The command tokenizer: the message's four tokens, the word found by the
// substring search in its order, and each command's fields read whole and
// range-checked before they are narrowed; the RELAY command the rule engine
// writes, read back as the command processor reads it.
#include "records/command_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::records {
namespace {

TEST(CommandMessage, SplitsIntoFourTokens) {
    struct Case {
        std::string payload;
        std::string start, command, end;
        int32_t id;
    } cases[] = {
        {"<,17,RELAY-1-2-30,>", "<", "RELAY-1-2-30", ">", 17},
        {"<,  -5,READIO-3-1,>,extra,tokens", "<", "READIO-3-1", ">", -5},
        {"RELAY-1-0", "RELAY-1-0", "", "", 0},  // no comma: the whole text is the start mark
        {"<,,SYS_REBOOT=2,>", "<", "SYS_REBOOT=2", ">", 0},
        {"<,12x,DO-1-1", "<", "DO-1-1", "", 12},
        {std::string("<,3,READALL,>\0junk", 18), "<", "READALL", ">", 3},
        {"[start-mark-long,1," + std::string(60, 'A') + ",END-MARK-LONG", "[start-mark",
         std::string(50, 'A'), "END-MAR", 1},
        {"<,99999999999,UPGRADE,>", "<", "UPGRADE", ">", INT32_MAX},
    };
    for (const Case& c : cases) {
        const CommandMessage msg = SplitCommandMessage(c.payload);
        EXPECT_EQ(msg.start_mark, c.start.substr(0, 11)) << c.payload;
        EXPECT_EQ(msg.command, c.command) << c.payload;
        EXPECT_EQ(msg.end_mark, c.end) << c.payload;
        EXPECT_EQ(msg.request_id, c.id) << c.payload;
    }
}

TEST(CommandWord, FirstWordOfTheOrderFoundAnywhere) {
    struct Case {
        const char* command;
        CommandWord word;
    } cases[] = {
        {"RELAY-1", CommandWord::kRelay},
        {"READIO-1-RELAY", CommandWord::kRelay},  // RELAY comes first in the order
        {"READRS485Data-1-5", CommandWord::kReadRs485},
        {"WriteRS485Data-1-5-16-100-2-#10#20", CommandWord::kWriteRs485},
        {"WRITERS485Data-1-2", CommandWord::kNone},  // case matters
        {"READIO-3-1", CommandWord::kReadIo},
        {"SYS_REBOOT=2", CommandWord::kSysReboot},
        {"SIM_SWITCH=1", CommandWord::kSimSwitch},
        {"SETAO-1-12.5", CommandWord::kSetAo},
        {"READALL", CommandWord::kReadAll},
        {"MYDOCMD", CommandWord::kDo},
        {"UPGRADE", CommandWord::kUpgrade},
        {"", CommandWord::kNone},
        {"relay-1", CommandWord::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCommandWord(c.command), c.word) << c.command;
    }
    EXPECT_STREQ(ResultWord(CommandWord::kWriteRs485), "WRITERS485Data");
    EXPECT_STREQ(ResultWord(CommandWord::kReadRs485), "READRS485Data");
}

TEST(CommandFields, SeparatorsCollapseAndTheWordIsLeftOut) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CommandFields("RELAY-2-4-10-20", '-'), (V{"2", "4", "10", "20"}));
    EXPECT_EQ(CommandFields("RELAY--2---4-", '-'), (V{"2", "4"}));
    EXPECT_EQ(CommandFields("SYS_REBOOT=2", '='), (V{"2"}));
    EXPECT_EQ(CommandFields("READALL", '-'), V{});
    EXPECT_EQ(ReadNumber(" +42abc"), 42);
    EXPECT_EQ(ReadNumber("x1"), 0);
    EXPECT_EQ(ReadNumber("-4294967297"), INT32_MIN);
}

TEST(CommandFields, RelayRangesAreCheckedBeforeNarrowing) {
    struct Case {
        const char* command;
        bool valid;
        int relay, action, on, off;
    } cases[] = {
        {"RELAY-1", true, 1, 0, 0, 0},
        {"RELAY-3-2-5", true, 3, 2, 5, 0},
        {"RELAY-2-3-7", true, 2, 3, 0, 7},
        {"RELAY-2-4-10-20", true, 2, 4, 10, 20},
        {"RELAY-1-2-255", true, 1, 2, 255, 0},
        {"RELAY-1-2", true, 1, 2, 0, 0},       // a missing period reads 0
        {"RELAY-1-2-300", false, 0, 0, 0, 0},  // would have wrapped to 44 s
        {"RELAY-1-2--1", true, 1, 2, 1, 0},    // "-" never signs a number: "--" is one separator
        {"RELAY-1-4-2-256", false, 0, 0, 0, 0},
        {"RELAY-257-0", false, 0, 0, 0, 0},  // would have wrapped to relay 1
        {"RELAY-0-0", false, 0, 0, 0, 0},
        {"RELAY-5-0", false, 0, 0, 0, 0},
        {"RELAY", false, 0, 0, 0, 0},
        {"RELAY-1-5", false, 0, 0, 0, 0},
        {"RELAY-1-261", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto cmd = ParseRelay(CommandFields(c.command, '-'));
        ASSERT_EQ(cmd.has_value(), c.valid) << c.command;
        if (cmd) {
            EXPECT_EQ(cmd->relay, c.relay) << c.command;
            EXPECT_EQ(cmd->action, c.action) << c.command;
            EXPECT_EQ(cmd->on_period, c.on) << c.command;
            EXPECT_EQ(cmd->off_period, c.off) << c.command;
        }
    }
}

TEST(CommandFields, SystemValuesAreOneOrTwoReadWhole) {
    struct Case {
        const char* command;
        char separator;
        int value;  // 0: refused
    } cases[] = {
        {"SYS_REBOOT=1", '=', 1}, {"SYS_REBOOT=2", '=', 2},    {"SIM_SWITCH=2", '=', 2},
        {"SYS_REBOOT=3", '=', 0}, {"SYS_REBOOT=257", '=', 0},  {"SIM_SWITCH=258", '=', 0},
        {"SYS_REBOOT", '=', 0},   {"SYS_REBOOT=-255", '=', 0}, {"SIM_SWITCH==1", '=', 1},
    };
    for (const Case& c : cases) {
        const auto value = ParseSystemValue(CommandFields(c.command, c.separator));
        EXPECT_EQ(value.value_or(0), c.value) << c.command;
    }
}

TEST(CommandFields, ReadsIoSetAoAndDo) {
    EXPECT_FALSE(ParseReadIo(CommandFields("READIO-0-1", '-')));
    EXPECT_FALSE(ParseReadIo(CommandFields("READIO-7-1", '-')));
    EXPECT_FALSE(ParseReadIo(CommandFields("READIO-259-1", '-')));
    EXPECT_FALSE(ParseReadIo(CommandFields("READIO-1-256", '-')));
    const auto io = ParseReadIo(CommandFields("READIO-6-2", '-'));
    ASSERT_TRUE(io);
    EXPECT_EQ(io->type, 6);
    EXPECT_EQ(io->number, 2);

    const auto ao = ParseSetAo(CommandFields("SETAO-1-12.5", '-'));
    ASSERT_TRUE(ao);
    EXPECT_EQ(ao->number, 1);
    EXPECT_FLOAT_EQ(ao->value, 12.5f);
    EXPECT_FALSE(ParseSetAo(CommandFields("SETAO-300-1", '-')));

    EXPECT_TRUE(ParseDo(CommandFields("DO-4-1", '-')));
    EXPECT_FALSE(ParseDo(CommandFields("MYDOCMD", '-')));
    EXPECT_FALSE(ParseDo(CommandFields("DO-1", '-')));
    EXPECT_FALSE(ParseDo(CommandFields("DO-257-1", '-')));
    EXPECT_FALSE(ParseDo(CommandFields("DO-1-2", '-')));
    EXPECT_FALSE(ParseDo(CommandFields("DO-0-1", '-')));

    const auto read = ParseReadRs485(CommandFields("READRS485Data-1", '-'));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->complete);  // answered INVALID_COMMAND, published with meter 0
    EXPECT_EQ(read->meter, 0);
    EXPECT_TRUE(ParseReadRs485(CommandFields("READRS485Data-1-5", '-'))->complete);
    EXPECT_FALSE(ParseReadRs485(CommandFields("READRS485Data-1-261", '-')));
}

TEST(CommandFields, OnlyWellFormedWritesPass) {
    struct Case {
        const char* command;
        bool valid;
    } cases[] = {
        {"WriteRS485Data-1-5-16-100-2-#10#20", true},
        {"WriteRS485Data-1-5-6-40001-1-#BEEF", true},
        {"WriteRS485Data-1-5-16-100-2-10#20", false},  // would run into the count
        {"WriteRS485Data-1-5-16-100-3-#10#20", false},
        {"WriteRS485Data-1-5-16-100-2-#10##20", false},
        {"WriteRS485Data-1-5-16-100-2", false},
        {"WriteRS485Data-1-5-16-100-0-#", false},
        {"WriteRS485Data-1-261-16-100-1-#1", false},
        {"WriteRS485Data-1-5-16-100-1-#", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWriteRs485(CommandFields(c.command, '-')).has_value(), c.valid) << c.command;
    }
    std::string long_data;
    for (int i = 0; i < 25; ++i) {
        long_data += "#FFFF";  // 125 characters: would be cut in the request
    }
    EXPECT_FALSE(ParseWriteRs485(CommandFields("WriteRS485Data-1-5-16-100-25-" + long_data, '-')));
    const auto w = ParseWriteRs485(CommandFields("WriteRS485Data-1-5-16-100-2-#10#20", '-'));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->port, 1);
    EXPECT_EQ(w->slave, 5);
    EXPECT_EQ(w->function_code, 16);
    EXPECT_EQ(w->start_register, 100);
    EXPECT_EQ(w->count, 2);
    EXPECT_EQ(w->data, "#10#20");
}

TEST(RelayCommandText, WhatTheWriterWritesIsReadBack) {
    const struct {
        RelayCommand cmd;
        int32_t seq;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 0}, 7, "<,7,RELAY-1-0,>"},         {{4, 1, 0, 0}, 999, "<,999,RELAY-4-1,>"},
        {{1, 2, 30, 0}, 0, "<,0,RELAY-1-2-30,>"},     {{2, 3, 0, 40}, 1, "<,1,RELAY-2-3-40,>"},
        {{3, 4, 30, 40}, 2, "<,2,RELAY-3-4-30-40,>"}, {{3, 4, 255, 0}, 3, "<,3,RELAY-3-4-255-0,>"},
    };
    for (const auto& c : cases) {
        const std::string text = WriteRelayCommand(c.seq, c.cmd);
        EXPECT_EQ(text, c.text);
        const CommandMessage msg = SplitCommandMessage(text);
        EXPECT_EQ(msg.start_mark, "<");
        EXPECT_EQ(msg.end_mark, ">");
        EXPECT_EQ(msg.request_id, c.seq);
        ASSERT_EQ(FindCommandWord(msg.command), CommandWord::kRelay) << text;
        const std::optional<RelayCommand> read = ParseRelay(CommandFields(msg.command, '-'));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->relay, c.cmd.relay);
        EXPECT_EQ(read->action, c.cmd.action);
        // Only the periods the action uses travel.
        EXPECT_EQ(read->on_period, c.cmd.action == 2 || c.cmd.action == 4 ? c.cmd.on_period : 0);
        EXPECT_EQ(read->off_period, c.cmd.action == 3 || c.cmd.action == 4 ? c.cmd.off_period : 0);
    }
    // An action without a command word leaves the command out; the command
    // processor finds no command in it.
    EXPECT_EQ(WriteRelayCommand(4, {3, 6, 30, 40}), "<,4,>");
    EXPECT_EQ(FindCommandWord(SplitCommandMessage("<,4,>").command), CommandWord::kNone);
}

}  // namespace
}  // namespace gw::records
