#include "records/command_response.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/number_parse.h"
#include "records/command_text.h"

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
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    if (fields.size() != 5 || fields[0] != "<" || fields[4] != ">") {
        return std::nullopt;
    }
    const std::string& id = fields[1];
    if (id.empty() || id.size() > 3 || id.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    const int32_t request_id = gw::StrToLong32(id.c_str(), nullptr, 10);
    if (errno != 0 || request_id > 255 || !KnownResult(fields[2]) || !StampForm(fields[3])) {
        return std::nullopt;
    }
    return CommandResponse{request_id, fields[2], fields[3]};
}

}  // namespace gw::records
