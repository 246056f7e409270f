// The command tokenizer: the message's four tokens, the word found by the
// substring search in its order, and each command's fields read whole and
// range-checked before they are narrowed; the RELAY command the rule engine
// writes, read back as the command processor reads it.
#include "records/command_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gw::records {
namespace {

TEST(CommandMessage, SplitsIntoFourTokensAndReadsTheRequestIdWhole) {
    struct Case {
        std::string payload;
        std::string start, command, end;
        bool id_read;
        int32_t id;  // 0 when not read
    } cases[] = {
        {"<,17,RELAY-1-2-30,>", "<", "RELAY-1-2-30", ">", true, 17},
        {"<,-5,READIO-3-1,>,extra,tokens", "<", "READIO-3-1", ">", true, -5},
        {"<,+7,READIO-3-1,>", "<", "READIO-3-1", ">", true, 7},
        {"<,2147483647,READALL,>", "<", "READALL", ">", true, INT32_MAX},
        {"RELAY-1-0", "RELAY-1-0", "", "", false, 0},  // no comma: the whole text is the start mark
        {"<,,SYS_REBOOT=2,>", "<", "SYS_REBOOT=2", ">", false, 0},
        {"<,12x,DO-1-1", "<", "DO-1-1", "", false, 0},
        {"<,  -5,READIO-3-1,>", "<", "READIO-3-1", ">", false, 0},
        {"<,5 ,READIO-3-1,>", "<", "READIO-3-1", ">", false, 0},
        {"<,0x10,READIO-3-1,>", "<", "READIO-3-1", ">", false, 0},
        {std::string("<,3,READALL,>\0junk", 18), "<", "READALL", ">", true, 3},
        {"[start-mark-long,1," + std::string(60, 'A') + ",END-MARK-LONG", "[start-mark",
         std::string(50, 'A'), "END-MAR", true, 1},
        {"<,99999999999,UPGRADE,>", "<", "UPGRADE", ">", false, 0},
    };
    for (const Case& c : cases) {
        const CommandMessage msg = SplitCommandMessage(c.payload);
        EXPECT_EQ(msg.start_mark, c.start.substr(0, 11)) << c.payload;
        EXPECT_EQ(msg.command, c.command) << c.payload;
        EXPECT_EQ(msg.end_mark, c.end) << c.payload;
        EXPECT_EQ(msg.request_id_read, c.id_read) << c.payload;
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
}

// What the command processor reads from a command text: its fields as the
// parser of its word gives them, "refused" when that parser refuses it,
// "no fields" for the words that take none, "unknown" without a word.
std::string Parsed(const std::string& command) {
    const std::vector<std::string> dashed = CommandFields(command, '-');
    char text[160];
    switch (FindCommandWord(command)) {
        case CommandWord::kNone:
            return "unknown";
        case CommandWord::kRelay: {
            const auto c = ParseRelay(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "relay %d action %d on %d off %d", c->relay, c->action,
                          c->on_period, c->off_period);
            return text;
        }
        case CommandWord::kReadRs485: {
            const auto c = ParseReadRs485(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "interface %d meter %d%s", c->interface_id, c->meter,
                          c->complete ? "" : " incomplete");
            return text;
        }
        case CommandWord::kWriteRs485: {
            const auto c = ParseWriteRs485(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "port %d slave %d fc %d start %d count %d data %s",
                          c->port, c->slave, c->function_code, c->start_register, c->count,
                          c->data.c_str());
            return text;
        }
        case CommandWord::kReadIo: {
            const auto c = ParseReadIo(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "type %d number %d", c->type, c->number);
            return text;
        }
        case CommandWord::kSysReboot:
        case CommandWord::kSimSwitch: {
            const auto v = ParseSystemValue(CommandFields(command, '='));
            return v ? "value " + std::to_string(*v) : "refused";
        }
        case CommandWord::kSetAo: {
            const auto c = ParseSetAo(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "number %d value %g", c->number,
                          static_cast<double>(c->value));
            return text;
        }
        case CommandWord::kDo: {
            const auto c = ParseDo(dashed);
            if (!c)
                return "refused";
            std::snprintf(text, sizeof text, "number %d value %d", c->number, c->value);
            return text;
        }
        case CommandWord::kReadAll:
        case CommandWord::kUpgrade:
            return "no fields";
    }
    return "";
}

// Every form of every command that the command forms and their examples
// show is read with its fields; every field that is not wholly a number in
// range is refused (the command is answered, not carried out).
TEST(CommandText, WellFormedCommandsAreReadAndEveryOtherFormRefused) {
    struct Case {
        const char* command;
        const char* parsed;
    } cases[] = {
        // RELAY: relay-action, relay-2-on, relay-3-off, relay-4-on-off.
        {"RELAY-1-0", "relay 1 action 0 on 0 off 0"},
        {"RELAY-4-1", "relay 4 action 1 on 0 off 0"},
        {"RELAY-1-2-30", "relay 1 action 2 on 30 off 0"},
        {"RELAY-2-3-7", "relay 2 action 3 on 0 off 7"},
        {"RELAY-2-4-10-20", "relay 2 action 4 on 10 off 20"},
        {"RELAY-1-2-255", "relay 1 action 2 on 255 off 0"},
        {"RELAY-1", "relay 1 action 0 on 0 off 0"},       // a missing action is 0
        {"RELAY-1-2", "relay 1 action 2 on 0 off 0"},     // a missing period reads 0
        {"RELAY-1-2--1", "relay 1 action 2 on 1 off 0"},  // "--" is one separator
        {"RELAY-+3-1", "relay 3 action 1 on 0 off 0"},
        {"RELAY-1-0-9", "relay 1 action 0 on 0 off 0"},  // a field past those taken is not read
        {"RELAY-1-2-300", "refused"},                    // would have wrapped to 44 s
        {"RELAY-1-4-2-256", "refused"},
        {"RELAY-257-0", "refused"},  // would have wrapped to relay 1
        {"RELAY-0-0", "refused"},
        {"RELAY-5-0", "refused"},
        {"RELAY", "refused"},
        {"RELAY-1-5", "refused"},
        {"RELAY-1-261", "refused"},
        {"RELAY-2-0abc", "refused"},
        {"RELAY- 2-0", "refused"},
        {"RELAY-2 -0", "refused"},
        {"RELAY-1-2-3.5", "refused"},
        {"RELAY-1-4-5-6x", "refused"},
        {"RELAY-0x1-0", "refused"},
        {"READIO-1-RELAY", "refused"},  // RELAY comes first: the action is not a number
        // READRS485Data-interface-meter.
        {"READRS485Data-1-5", "interface 1 meter 5"},
        {"READRS485Data-1",
         "interface 1 meter 0 incomplete"},  // published, answered INVALID_COMMAND
        {"READRS485Data-1-261", "refused"},
        {"READRS485Data-1-5;x", "refused"},
        {"READRS485Data-1x-5", "refused"},
        // WriteRS485Data-port-slave-function code-start register-count-data.
        {"WriteRS485Data-1-5-16-100-2-#10#20",
         "port 1 slave 5 fc 16 start 100 count 2 data #10#20"},
        {"WriteRS485Data-1-5-6-40001-1-#BEEF",
         "port 1 slave 5 fc 6 start 40001 count 1 data #BEEF"},
        {"WriteRS485Data-1-5-16-100-3-#10#20#30",
         "port 1 slave 5 fc 16 start 100 count 3 data #10#20#30"},
        {"WriteRS485Data-1-5-16-100-2-10#20", "refused"},  // would run into the count
        {"WriteRS485Data-1-5-16-100-3-#10#20", "refused"},
        {"WriteRS485Data-1-5-16-100-2-#10##20", "refused"},
        {"WriteRS485Data-1-5-16-100-2", "refused"},
        {"WriteRS485Data-1-5-16-100-0-#", "refused"},
        {"WriteRS485Data-1-261-16-100-1-#1", "refused"},
        {"WriteRS485Data-1-5-16-100-1-#", "refused"},
        {"WriteRS485Data-1-5-16-100x-1-#1", "refused"},
        {"WriteRS485Data-1-5-16-99999999999-1-#1", "refused"},
        {"WriteRS485Data-1-5-16- 100-1-#1", "refused"},
        {"WriteRS485Data-1-5-16-100-1.0-#1", "refused"},
        // Each value as the meter poller writes it: hexadecimal, at most FFFF.
        {"WriteRS485Data-1-5-16-100-2-#ffff#0000000A",
         "port 1 slave 5 fc 16 start 100 count 2 data #ffff#0000000A"},
        {"WriteRS485Data-1-5-16-100-1-#5;touch x", "refused"},
        {"WriteRS485Data-1-5-16-100-2-#10#2x", "refused"},
        {"WriteRS485Data-1-5-16-100-1-#10000", "refused"},
        {"WriteRS485Data-1-5-16-100-1-# 1", "refused"},
        // READIO-type-number.
        {"READIO-3-1", "type 3 number 1"},
        {"READIO-1-2", "type 1 number 2"},
        {"READIO-6-2", "type 6 number 2"},
        {"READIO-2", "type 2 number 0"},  // a missing number reads 0
        {"READIO-0-1", "refused"},
        {"READIO-7-1", "refused"},
        {"READIO-259-1", "refused"},
        {"READIO-1-256", "refused"},
        {"READIO-1-4.9", "refused"},
        {"READIO-1x-4", "refused"},
        {"READIO", "refused"},
        // SYS_REBOOT=value, SIM_SWITCH=value.
        {"SYS_REBOOT=1", "value 1"},
        {"SYS_REBOOT=2", "value 2"},
        {"SIM_SWITCH=1", "value 1"},
        {"SIM_SWITCH=2", "value 2"},
        {"SIM_SWITCH==1", "value 1"},
        {"SYS_REBOOT=3", "refused"},
        {"SYS_REBOOT=257", "refused"},
        {"SIM_SWITCH=258", "refused"},
        {"SYS_REBOOT", "refused"},
        {"SYS_REBOOT=-255", "refused"},
        {"SYS_REBOOT=1abc", "refused"},
        {"SYS_REBOOT=1;reboot", "refused"},
        {"SYS_REBOOT= 1", "refused"},
        {"SIM_SWITCH=2.0", "refused"},
        // SETAO-number-value: the value a decimal fraction.
        {"SETAO-1-12.5", "number 1 value 12.5"},
        {"SETAO-2-7", "number 2 value 7"},
        {"SETAO-3-+0.25", "number 3 value 0.25"},
        {"SETAO-1-1.5e2", "number 1 value 150"},
        {"SETAO-1-2.5E+1", "number 1 value 25"},
        {"SETAO-4", "number 4 value 0"},  // a missing value reads 0
        {"SETAO-300-1", "refused"},
        {"SETAO-1-2.5abc", "refused"},
        {"SETAO-1-abc", "refused"},
        {"SETAO-1-nan", "refused"},
        {"SETAO-1-inf", "refused"},
        {"SETAO-1-1e39", "refused"},  // no float holds it
        {"SETAO-1-0x10", "refused"},
        {"SETAO-1- 2.5", "refused"},
        {"SETAO-1x-2.5", "refused"},
        // DO-number-value.
        {"DO-2-1", "number 2 value 1"},
        {"DO-4-0", "number 4 value 0"},
        {"DO-1-1x", "refused"},
        {"DO-1-1;touch x", "refused"},
        {"MYDOCMD", "refused"},  // no fields: answered DO=FAIL
        {"DO-1", "refused"},
        {"DO-257-1", "refused"},
        {"DO-1-2", "refused"},
        {"DO-0-1", "refused"},
        // The words without fields, and no word.
        {"READALL", "no fields"},
        {"UPGRADE", "no fields"},
        {"WRITERS485Data-1-2", "unknown"},
        {"", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parsed(c.command), c.parsed) << c.command;
    }
    std::string long_data;
    for (int i = 0; i < 25; ++i) {
        long_data += "#FFFF";  // 125 characters: would be cut in the request
    }
    EXPECT_EQ(Parsed("WriteRS485Data-1-5-16-100-25-" + long_data), "refused");
}

TEST(RelayCommandText, TheWriterWritesTheCommandForms) {
    const struct {
        RelayCommand cmd;
        int32_t seq;
        const char* text;
    } cases[] = {
        {{1, 0, 0, 0}, 7, "<,7,RELAY-1-0,>"},
        {{4, 1, 0, 0}, 999, "<,999,RELAY-4-1,>"},
        {{1, 2, 30, 0}, 0, "<,0,RELAY-1-2-30,>"},
        {{2, 3, 0, 40}, 1, "<,1,RELAY-2-3-40,>"},
        {{3, 4, 30, 40}, 2, "<,2,RELAY-3-4-30-40,>"},
        {{3, 4, 255, 0}, 3, "<,3,RELAY-3-4-255-0,>"},
        {{3, 6, 30, 40}, 4, "<,4,>"},  // an action without a command word
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteRelayCommand(c.seq, c.cmd), c.text);
    }
}

// Every command the rule engine can write, over its settings' ranges
// (command_text.h, beside WriteRelayCommand), read back as the command
// processor reads it: relay 1 to 4 with actions 0 to 4 give back their
// numbers and the periods the action carries; any other relay number is
// refused (answered RELAY=INVALID_COMMAND); an action above 4 leaves no
// command word.
TEST(RelayCommandText, EveryCommandTheWriterWritesIsReadBackOrRefusedAsDocumented) {
    const int limits[] = {0, 1, 254, 255};
    const int32_t seqs[] = {kRelayCommandFirstSeq, kRelayCommandFirstSeq + 1,
                            kRelayCommandLastSeq - 1, kRelayCommandLastSeq};
    int checked = 0;
    auto round_trip = [&](int32_t seq, const RelayCommand& cmd) {
        const std::string text = WriteRelayCommand(seq, cmd);
        const CommandMessage msg = SplitCommandMessage(text);
        ++checked;
        const std::string where = text + " (relay " + std::to_string(cmd.relay) + " action " +
                                  std::to_string(cmd.action) + ")";
        if (!msg.request_id_read || msg.request_id != seq) {
            ADD_FAILURE() << where << ": request id";
            return false;
        }
        const CommandWord word = FindCommandWord(msg.command);
        if (cmd.action > 4) {
            if (word != CommandWord::kNone) {
                ADD_FAILURE() << where << ": a command word";
                return false;
            }
            return true;
        }
        if (word != CommandWord::kRelay) {
            ADD_FAILURE() << where << ": not a RELAY command";
            return false;
        }
        const std::optional<RelayCommand> read = ParseRelay(CommandFields(msg.command, '-'));
        if (cmd.relay < 1 || cmd.relay > 4) {
            if (read) {
                ADD_FAILURE() << where << ": relay out of range read";
                return false;
            }
            return true;
        }
        // Only the periods the action uses travel.
        const bool on = cmd.action == 2 || cmd.action == 4;
        const bool off = cmd.action == 3 || cmd.action == 4;
        if (!read || read->relay != cmd.relay || read->action != cmd.action ||
            read->on_period != (on ? cmd.on_period : 0) ||
            read->off_period != (off ? cmd.off_period : 0)) {
            ADD_FAILURE() << where << ": not read back";
            return false;
        }
        return true;
    };
    // Every relay number with every action.
    for (int relay = 0; relay <= 255; ++relay) {
        for (int action = 0; action <= 255; ++action) {
            if (relay != kRelayCommandNoRelay &&
                !round_trip(kRelayCommandLastSeq,
                            {static_cast<uint8_t>(relay), static_cast<uint8_t>(action), 255, 255}))
                return;
        }
    }
    // The sequence numbers and periods at their limits, at the edges of the
    // relay numbers and actions.
    for (const int32_t seq : seqs) {
        for (const int relay : {0, 1, 4, 5, 254}) {
            for (const int action : {0, 1, 2, 3, 4, 5, 255}) {
                for (const int on : limits) {
                    for (const int off : limits) {
                        if (!round_trip(seq,
                                        {static_cast<uint8_t>(relay), static_cast<uint8_t>(action),
                                         static_cast<uint8_t>(on), static_cast<uint8_t>(off)}))
                            return;
                    }
                }
            }
        }
    }
    // Every period, the other one at its limits.
    for (int period = 0; period <= 255; ++period) {
        for (const int other : limits) {
            const auto p = static_cast<uint8_t>(period);
            const auto o = static_cast<uint8_t>(other);
            if (!round_trip(kRelayCommandFirstSeq, {1, 2, p, o}) ||
                !round_trip(kRelayCommandFirstSeq, {2, 3, o, p}) ||
                !round_trip(kRelayCommandFirstSeq, {3, 4, p, o}) ||
                !round_trip(kRelayCommandFirstSeq, {4, 4, o, p}))
                return;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace gw::records
