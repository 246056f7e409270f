/*
 * Turns command messages into typed commands, and relay commands back into text. A payload is
 * split into marks, request id and command text; the command text is searched for a command word
 * and cut at a separator into fields, which the parser for that word checks and narrows. These
 * steps do not call one another, so the caller keeps their order and picks the separator. The
 * parsers share one convention: Number takes a missing field as 0, and each parser decides whether
 * that is acceptable.
 */
#include "records/command_text.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "common/number_parse.h"
#include "records/meter_request.h"
#include "records/record_tokens.h"

namespace gw::records {

namespace {

constexpr size_t kMaxTokenChars = 50;
constexpr size_t kMaxTokens = 2000;

// The text is what the search looks for and the result is what a reply prints; they differ in case
// for kWriteRs485, so neither can stand in for the other.
struct WordEntry {
    CommandWord word;
    const char* text;
    const char* result;
};

// The search order: a command containing "RELAY" is always a relay command,
// and one containing "DO" and none of the words before it a DO command.
constexpr WordEntry kWords[] = {
    {CommandWord::kRelay, "RELAY", "RELAY"},
    {CommandWord::kReadRs485, "READRS485Data", "READRS485Data"},
    {CommandWord::kWriteRs485, "WriteRS485Data", "WRITERS485Data"},
    {CommandWord::kReadIo, "READIO", "READIO"},
    {CommandWord::kSysReboot, "SYS_REBOOT", "SYS_REBOOT"},
    {CommandWord::kSimSwitch, "SIM_SWITCH", "SIM_SWITCH"},
    {CommandWord::kSetAo, "SETAO", "SETAO"},
    {CommandWord::kReadAll, "READALL", "READALL"},
    {CommandWord::kDo, "DO", "DO"},
    {CommandWord::kUpgrade, "UPGRADE", "UPGRADE"},
};

bool Present(const std::vector<std::string>& fields, size_t index) {
    return index < fields.size();
}

// Field `index` as a number from `low` to `high` into *value: true when the
// field is wholly such a number, or missing (then 0, which the caller
// judges); false for anything else.
bool Number(const std::vector<std::string>& fields, size_t index, int32_t low, int32_t high,
            int32_t* value) {
    *value = 0;
    return !Present(fields, index) || WholeNumber(fields[index], low, high, value);
}

}  // namespace

CommandMessage SplitCommandMessage(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    std::vector<std::string> tokens = SplitFields(text, kMaxTokens, kMaxTokenChars);
    // Pads a short message to four tokens so that the fixed indexes below stay in range: "<,7"
    // gets an empty command and end mark. A longer list keeps its size, and tokens past the fourth
    // are not used.
    tokens.resize(4 > tokens.size() ? 4 : tokens.size());
    CommandMessage msg;
    msg.start_mark = tokens[0].substr(0, 11);
    // A bad request id does not reject the message; request_id_read has to be checked before the
    // id is relied on.
    msg.request_id_read = WholeNumber(tokens[1], &msg.request_id);
    msg.command = tokens[2];
    msg.end_mark = tokens[3].substr(0, 7);
    return msg;
}

CommandWord FindCommandWord(const std::string& command) {
    // The match is case-sensitive and may sit anywhere in the text, so "SIM_SWITCH-DO" is a SIM
    // switch command because that entry comes before "DO".
    for (const WordEntry& entry : kWords) {
        if (command.find(entry.text) != std::string::npos) {
            return entry.word;
        }
    }
    return CommandWord::kNone;
}

const char* ResultWord(CommandWord word) {
    for (const WordEntry& entry : kWords) {
        if (entry.word == word) {
            return entry.result;
        }
    }
    return "";
}

// Splits without keeping empty fields: a run of separators counts as one, so with "-" the text
// "RELAY-1--5" gives "1" and "5", and the 5 moves up to index 1. A field can therefore be missing
// only at the end of the list.
std::vector<std::string> CommandFields(const std::string& command, char separator) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < command.size()) {
        if (command[pos] == separator) {
            ++pos;
            continue;
        }
        const size_t end = command.find(separator, pos);
        parts.push_back(
            command.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? command.size() : end;
    }
    // A command that is empty or all separators has no parts, and erasing from an empty vector is
    // undefined.
    if (!parts.empty()) {
        parts.erase(parts.begin());  // the command word itself
    }
    return parts;
}

std::optional<RelayCommand> ParseRelay(const std::vector<std::string>& fields) {
    int32_t relay = 0;
    int32_t action = 0;
    // The range starts at 1, so a relay of 0 here can only mean a missing field, which is refused.
    // A missing action is accepted as 0.
    if (!Number(fields, 0, 1, 4, &relay) || relay == 0 || !Number(fields, 1, 0, 4, &action)) {
        return std::nullopt;
    }
    RelayCommand cmd;
    cmd.relay = static_cast<uint8_t>(relay);
    cmd.action = static_cast<uint8_t>(action);
    // The periods travel in 8 bits: a longer one is refused, never wrapped.
    int32_t on = 0;
    int32_t off = 0;
    bool read = true;
    // Field 2 changes its meaning with the action: on period for 2, off period for 3, and on
    // period followed by off period in field 3 for 4. "RELAY-2-3-30" sets off_period to 30 and
    // leaves on_period 0. A missing period reads as 0, and fields the action does not use are not
    // checked.
    if (action == 2) {
        read = Number(fields, 2, 0, 255, &on);
    } else if (action == 3) {
        read = Number(fields, 2, 0, 255, &off);
    } else if (action == 4) {
        read = Number(fields, 2, 0, 255, &on) && Number(fields, 3, 0, 255, &off);
    }
    if (!read) {
        return std::nullopt;
    }
    cmd.on_period = static_cast<uint8_t>(on);
    cmd.off_period = static_cast<uint8_t>(off);
    return cmd;
}

// Puts each period where ParseRelay looks for it, so the text reads back as the same command when
// the relay is 1 to 4. Periods the action does not use are left out, and an action above 4 gives
// an empty text.
std::string RelayCommandText(const RelayCommand& cmd) {
    const std::string head =
        "RELAY-" + std::to_string(cmd.relay) + "-" + std::to_string(cmd.action);
    switch (cmd.action) {
        case 0:
        case 1:
            return head;
        case 2:
            return head + "-" + std::to_string(cmd.on_period);
        case 3:
            return head + "-" + std::to_string(cmd.off_period);
        case 4:
            return head + "-" + std::to_string(cmd.on_period) + "-" +
                   std::to_string(cmd.off_period);
        default:
            return "";
    }
}

// Sequence 7 with relay 1, action 2 and on period 30 gives "<,7,RELAY-1-2-30,>". An empty command
// text drops its comma too, leaving "<,7,>".
std::string WriteRelayCommand(int32_t seq, const RelayCommand& cmd) {
    const std::string command = RelayCommandText(cmd);
    return "<," + std::to_string(seq) + "," + (command.empty() ? "" : command + ",") + ">";
}

std::optional<ReadRs485Command> ParseReadRs485(const std::vector<std::string>& fields) {
    int32_t interface_id = 0;
    int32_t meter = 0;
    if (!Number(fields, 0, 0, 255, &interface_id) || !Number(fields, 1, 0, 255, &meter)) {
        return std::nullopt;
    }
    ReadRs485Command cmd;
    cmd.interface_id = static_cast<uint8_t>(interface_id);
    cmd.meter = static_cast<uint8_t>(meter);
    // Tells a command without a meter field from one that names meter 0, since both leave meter at
    // 0.
    cmd.complete = Present(fields, 1);
    return cmd;
}

std::optional<WriteRs485Command> ParseWriteRs485(const std::vector<std::string>& fields) {
    // Field 5 being present means fields 0 to 4 are too, so the missing-field case of Number
    // cannot arise below.
    if (!Present(fields, 5)) {
        return std::nullopt;
    }
    int32_t port = 0;
    int32_t slave = 0;
    int32_t function_code = 0;
    int32_t start_register = 0;
    int32_t count = 0;
    const std::string& data = fields[5];
    // The start register keeps the full 32-bit range because it is not narrowed, unlike the other
    // numbers. The data must open with "#", since the loop below expects pos to stand on one.
    if (!Number(fields, 0, 0, 255, &port) || !Number(fields, 1, 0, 255, &slave) ||
        !Number(fields, 2, 0, 255, &function_code) ||
        !Number(fields, 3, INT32_MIN, INT32_MAX, &start_register) ||
        !Number(fields, 4, 1, 255, &count) || data.size() > kMaxWriteData || data.empty() ||
        data[0] != '#') {
        return std::nullopt;
    }
    // One value after each "#", as many as the count: the request puts the
    // data right behind the count, so any other form would change the count.
    int32_t values = 0;
    size_t pos = 0;
    while (pos < data.size()) {
        const size_t next = data.find('#', pos + 1);
        // For "#1A#2B" the first pass has pos 0, next 3 and length 2, the second pos 3 and length
        // 2, so the count must be 2. Two "#" in a row give length 0 and are refused.
        const size_t length = (next == std::string::npos ? data.size() : next) - pos - 1;
        // Each value as the meter poller takes it (hexadecimal, at most
        // FFFF): a value it would refuse is no value of a well-formed command.
        if (length == 0 || !MeterWriteValue(data.substr(pos + 1, length))) {
            return std::nullopt;
        }
        ++values;
        pos = next == std::string::npos ? data.size() : next;
    }
    if (values != count) {
        return std::nullopt;
    }
    WriteRs485Command cmd;
    cmd.port = static_cast<uint8_t>(port);
    cmd.slave = static_cast<uint8_t>(slave);
    cmd.function_code = static_cast<uint8_t>(function_code);
    cmd.start_register = start_register;
    cmd.count = static_cast<uint8_t>(count);
    cmd.data = data;
    return cmd;
}

std::optional<ReadIoCommand> ParseReadIo(const std::vector<std::string>& fields) {
    int32_t type = 0;
    int32_t number = 0;
    // As in ParseRelay, type 0 means the field was missing and is refused, while a missing number
    // is accepted as 0: "READIO-3" gives type 3, number 0.
    if (!Number(fields, 0, 1, 6, &type) || type == 0 || !Number(fields, 1, 0, 255, &number)) {
        return std::nullopt;
    }
    return ReadIoCommand{static_cast<uint8_t>(type), static_cast<uint8_t>(number)};
}

std::optional<uint8_t> ParseSystemValue(const std::vector<std::string>& fields) {
    int32_t value = 0;
    if (!Number(fields, 0, 1, 2, &value) || value == 0) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

std::optional<SetAoCommand> ParseSetAo(const std::vector<std::string>& fields) {
    int32_t number = 0;
    if (!Number(fields, 0, 0, 255, &number)) {
        return std::nullopt;
    }
    SetAoCommand cmd;
    cmd.number = static_cast<uint8_t>(number);
    // The value is optional: without it the command is still accepted, and value stays as
    // SetAoCommand initialises it.
    if (Present(fields, 1)) {
        double value = 0.0;
        // The value travels in a float: one beyond it is refused, never
        // sent as infinity.
        if (!WholeDecimal(fields[1], &value) || std::fabs(value) > FLT_MAX) {
            return std::nullopt;
        }
        cmd.value = static_cast<float>(value);
    }
    return cmd;
}

std::optional<DoCommand> ParseDo(const std::vector<std::string>& fields) {
    int32_t number = 0;
    int32_t value = 0;
    // Both fields must be present, because a missing value would read as 0, which is a valid
    // value: "DO-3" is refused, not taken as "DO-3-0".
    if (!Present(fields, 1) || !Number(fields, 0, 1, 4, &number) ||
        !Number(fields, 1, 0, 1, &value)) {
        return std::nullopt;
    }
    return DoCommand{static_cast<uint8_t>(number), static_cast<uint8_t>(value)};
}

}  // namespace gw::records
