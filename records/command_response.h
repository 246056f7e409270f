// CommandResponse: the command processor's answer to every command it
// carries out or refuses, on the reply topic of the command's origin
// (external or internal), with a terminating NUL:
//   <,<request id mod 256>,<WORD>=<OUTCOME>,YYYY-MM-DD hh:mm:ss,>
// WORD names the command (records/command_text.h ResultWord), OUTCOME is
// SUCCESS, FAIL or INVALID_COMMAND.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw::records {

// The request id as the replies carry it: its low 8 bits.
unsigned ReplyId(int32_t request_id);

struct CommandResponse {
    int32_t request_id = 0;  // written as ReplyId; read back 0..255
    std::string result;      // "WORD=OUTCOME"
    std::string stamp;       // "YYYY-MM-DD hh:mm:ss"
};

// The message text with its terminating NUL as the last byte.
std::string WriteCommandResponse(const CommandResponse& response);

// The response of `payload` (read up to its first NUL), or nullopt unless it
// is the writer's form: five fields, the marks "<" and ">", a request id of
// decimal digits 0 to 255, a result of a command word, "=" and one of the
// three outcomes, and a stamp of the form above.
std::optional<CommandResponse> ReadCommandResponse(const std::string& payload);

}  // namespace gw::records
