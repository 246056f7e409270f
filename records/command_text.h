// The command message the server and the rule engine send the command
// processor: a start mark, a request id, the command text and an end mark,
// separated by ",":
//   <,<request id>,<command>,>
// and the command texts it carries: the word that names the command, and
// each command's fields. Commands come from the least trusted peer, the
// server: every number in them is read with the one whole-number rule
// (common/number_parse.h: an optional sign and decimal digits, nothing
// before, between or after them) and checked against its range before it is
// narrowed to the width the messages carry, so that neither trailing text
// ("DO-1-1;touch x", "SYS_REBOOT=1abc") nor an out-of-range number
// (SYS_REBOOT=257 is not SYS_REBOOT=1) is ever taken for a valid command.
// SETAO's value, a decimal fraction, is read with the one strict decimal rule
// (WholeDecimal) and must fit a float. The rule engine writes RELAY commands
// with WriteRelayCommand; the server's commands arrive from outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::records {

// The command words, in the order the command text is searched for them.
enum class CommandWord {
    kNone,
    kRelay,
    kReadRs485,
    kWriteRs485,
    kReadIo,
    kSysReboot,
    kSimSwitch,
    kSetAo,
    kReadAll,
    kDo,
    kUpgrade,
};

// The four tokens of a command message: the payload up to its first NUL,
// split at every "," (empty tokens count, tokens past the fourth are
// ignored, each token cut to 50 characters; a missing token is empty).
struct CommandMessage {
    std::string start_mark;  // up to 11 characters
    // The second token when it is wholly a whole number of 32 bits
    // (request_id_read), else 0: a command without a readable request id is
    // refused, and answered with request id 0.
    int32_t request_id = 0;
    bool request_id_read = false;
    std::string command;   // up to 50 characters
    std::string end_mark;  // up to 7 characters
};
CommandMessage SplitCommandMessage(const std::string& payload);

// The first command word that occurs anywhere in `command` (case-sensitive),
// in the order of CommandWord; kNone when there is none.
CommandWord FindCommandWord(const std::string& command);

// The word as it names the command's result in a CommandResponse
// ("WRITERS485Data" for the write command); empty for kNone.
const char* ResultWord(CommandWord word);

// The fields after the command word: `command` split at `separator`, with
// consecutive separators counting as one and the first part (the word) left
// out. Each parser below reads the fields its command takes; a field it
// names but that is missing reads 0 where noted, a field that is present
// must be wholly a number in range; fields past those it takes are not read.
std::vector<std::string> CommandFields(const std::string& command, char separator);

// RELAY-relay[-action[-on period | -off period | -on period-off period]].
struct RelayCommand {
    uint8_t relay = 0;      // 1..4
    uint8_t action = 0;     // 0..4 (RelayAction)
    uint8_t on_period = 0;  // seconds
    uint8_t off_period = 0;
};
// A missing action or period reads 0. nullopt: relay number missing, 0 or
// above 4, action above 4 (or negative), a period outside 0..255 seconds, or
// a field that is not wholly a whole number.
std::optional<RelayCommand> ParseRelay(const std::vector<std::string>& fields);

// The RELAY command text of `cmd`: "RELAY-r-a" for actions 0 and 1, with
// "-on" for 2, "-off" for 3, "-on-off" for 4; empty for any other action
// (there is no command word for it).
std::string RelayCommandText(const RelayCommand& cmd);

// The command message of a RELAY command with request id `seq`:
// "<,seq,RELAY-...,>", or "<,seq,>" when the action has no command text.
// Without a NUL.
std::string WriteRelayCommand(int32_t seq, const RelayCommand& cmd);

// What WriteRelayCommand is written over by its one writer, the rule engine
// (records/tests round-trips every command it can write through the reader):
//  - seq: its sequence counter, kRelayCommandFirstSeq to kRelayCommandLastSeq
//    and round again;
//  - relay number, action, on period and off period: each the low 8 bits of a
//    16-bit rule setting (0 to 255), one setting for each state a reading
//    is classified into (Alarm, Normal, LowAlarm, Failure); a relay number of
//    kRelayCommandNoRelay sends nothing.
// ParseRelay takes relay 1 to 4 with actions 0 to 4 and every period and
// refuses any other relay number (the command processor answers
// RELAY=INVALID_COMMAND); an action above 4 leaves no command word in the
// message (an unknown command to the command processor).
constexpr int32_t kRelayCommandFirstSeq = 0;
constexpr int32_t kRelayCommandLastSeq = 999;
constexpr uint8_t kRelayCommandNoRelay = 255;

// READRS485Data-interface-meter.
struct ReadRs485Command {
    uint8_t interface_id = 0;
    uint8_t meter = 0;
    bool complete = false;  // both fields present
};
// nullopt: a field outside 0..255 or not wholly a whole number. A missing
// field reads 0 (complete false).
std::optional<ReadRs485Command> ParseReadRs485(const std::vector<std::string>& fields);

// WriteRS485Data-port-slave-function code-start register-count-data, the
// data written "#v1#v2...".
struct WriteRs485Command {
    uint8_t port = 0;
    uint8_t slave = 0;
    uint8_t function_code = 0;
    int32_t start_register = 0;
    uint8_t count = 0;
    std::string data;  // as given, "#" before each value
};
// The longest data the request carries whole.
constexpr size_t kMaxWriteData = 99;
// nullopt unless the request is well formed: all six fields present, the
// five numbers wholly whole numbers in range (port, slave, function code and
// count 0..255, the count at least 1, the start register 32 bits), the data
// at most kMaxWriteData characters, beginning with "#", with one value after
// each "#" and as many values as the count. Each value is one the meter
// poller writes (MeterWriteValue: 1 to 8 hexadecimal digits worth at most
// FFFF) and goes to it as it is.
std::optional<WriteRs485Command> ParseWriteRs485(const std::vector<std::string>& fields);

// READIO-type-number: types 1 and 2 read a digital input, 3 to 6 one of the
// analog service's four value kinds.
struct ReadIoCommand {
    uint8_t type = 0;
    uint8_t number = 0;
};
// A missing number reads 0. nullopt: a type missing or outside 1..6, a
// number outside 0..255, or a field not wholly a whole number.
std::optional<ReadIoCommand> ParseReadIo(const std::vector<std::string>& fields);

// SYS_REBOOT=value and SIM_SWITCH=value: the field wholly 1 or 2, else
// nullopt.
std::optional<uint8_t> ParseSystemValue(const std::vector<std::string>& fields);

// SETAO-number-value.
struct SetAoCommand {
    uint8_t number = 0;
    float value = 0.0f;
};
// A missing field reads 0. nullopt: a number outside 0..255 or not wholly a
// whole number, or a value that is not wholly a decimal number
// (WholeDecimal: optional sign, digits with an optional point, optional
// exponent, nothing else) or that no float holds finitely.
std::optional<SetAoCommand> ParseSetAo(const std::vector<std::string>& fields);

// DO-number-value.
struct DoCommand {
    uint8_t number = 0;
    uint8_t value = 0;
};
// nullopt unless both fields are present and wholly whole numbers, the
// number 1..4 and the value 0 or 1.
std::optional<DoCommand> ParseDo(const std::vector<std::string>& fields);

}  // namespace gw::records
