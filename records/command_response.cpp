/*
 * Builds the reply text for a command and reads such a text back, accepting only the form the
 * builder is meant to produce. Reading cuts the payload at the first NUL, splits it into fields
 * and checks the marks, the id, the result and the stamp before anything is returned. The accepted
 * result words come from ResultWord, so both directions share one table.
 */
#include "records/command_response.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/number_parse.h"
#include "records/command_text.h"
#include "records/record_tokens.h"

namespace gw::records {

namespace {

constexpr const char* kOutcomes[] = {"SUCCESS", "FAIL", "INVALID_COMMAND"};

template <size_t N>
bool OneOf(const std::string& text, const char* const (&set)[N]) {
    for (const char* item : set) {
        if (text == item) {
            return true;
        }
    }
    return false;
}

bool ResultWordOfACommand(const std::string& word) {
    // kNone stays out of this list: its result word is empty, and "=SUCCESS" would pass. A new
    // command word must be added here as well, or its replies are refused.
    for (CommandWord w :
         {CommandWord::kRelay, CommandWord::kReadRs485, CommandWord::kWriteRs485,
          CommandWord::kReadIo, CommandWord::kSysReboot, CommandWord::kSimSwitch,
          CommandWord::kSetAo, CommandWord::kReadAll, CommandWord::kDo, CommandWord::kUpgrade}) {
        if (word == ResultWord(w)) {
            return true;
        }
    }
    return false;
}

bool KnownResult(const std::string& result) {
    // The first "=" divides the text, so "RELAY=SUCCESS=1" has the outcome "SUCCESS=1" and is
    // refused.
    const size_t eq = result.find('=');
    return eq != std::string::npos && ResultWordOfACommand(result.substr(0, eq)) &&
           OneOf(result.substr(eq + 1), kOutcomes);
}

// "YYYY-MM-DD hh:mm:ss": digits but at the separators.
bool StampForm(const std::string& stamp) {
    const char* form = "dddd-dd-dd dd:dd:dd";
    if (stamp.size() != std::strlen(form)) {
        return false;
    }
    for (size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (form[i] == 'd' ? !digit : stamp[i] != form[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

unsigned ReplyId(int32_t request_id) {
    // The cast comes first so that a negative id stays in 0..255: -1 gives 255, where a signed
    // remainder would give -1.
    return static_cast<uint32_t>(request_id) % 256u;
}

std::string WriteCommandResponse(const CommandResponse& response) {
    std::string text = "<," + std::to_string(ReplyId(response.request_id)) + "," + response.result +
                       "," + response.stamp + ",>";
    text.push_back('\0');
    return text;
}

std::optional<CommandResponse> ReadCommandResponse(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    const std::vector<std::string> fields = SplitFields(text);
    if (fields.size() != 5 || fields[0] != "<" || fields[4] != ">") {
        return std::nullopt;
    }
    const std::string& id = fields[1];
    uint32_t request_id = 0;
    if (id.size() > 3 || !gw::WholeDigits(id, 255, &request_id) || !KnownResult(fields[2]) ||
        !StampForm(fields[3])) {
        return std::nullopt;
    }
    return CommandResponse{static_cast<int32_t>(request_id), fields[2], fields[3]};
}

}  // namespace gw::records
