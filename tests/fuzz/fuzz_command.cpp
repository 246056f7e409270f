// The command processor's reading of a command message over arbitrary
// payloads: the split into its four tokens (SplitCommandMessage), the command
// word (FindCommandWord), the fields after it (CommandFields) and every
// command's field parser, then the message each accepted command becomes
// (the ControlData, IORequest and RS485 request builders and the response).
// Each parser sees the fields of every payload, not only of its own word, so
// that all of them meet all shapes; the properties the builders rely on
// (ranges, the data form of a write) are checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_processor/command_parse.h"
#include "command_processor/ravelle_messages.h"

using namespace gw::command;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const CommandMessage msg = SplitCommandMessage(payload);
    Check(msg.start_mark.size() <= 11 && msg.command.size() <= 50 && msg.end_mark.size() <= 7);
    const CommandWord word = FindCommandWord(msg.command);
    Check((word == CommandWord::kNone) == (*ResultWord(word) == '\0'));
    const int32_t id = msg.request_id;

    const std::vector<std::string> dashed = CommandFields(msg.command, '-');
    const std::vector<std::string> equals = CommandFields(msg.command, '=');
    for (const std::vector<std::string>* fields : {&dashed, &equals}) {
        for (const std::string& field : *fields) {
            Check(!field.empty());
        }
    }
    static ApplicationIdRecord app_id;

    if (const auto relay = ParseRelay(dashed)) {
        Check(relay->relay >= 1 && relay->relay <= 4 && relay->action <= 4);
        ControlRecord control;
        control.ui8_ControlType = 2;
        control.ui8_IONumber = relay->relay;
        control.ui8_IOValue = relay->action != 0 ? 1 : 0;
        PackControlDataPublishMsg(control, id);
    }
    if (const auto read = ParseReadRs485(dashed)) {
        PackReadRs485RequestPublishMsg(app_id, *read, id);
    }
    if (const auto write = ParseWriteRs485(dashed)) {
        Check(write->count >= 1 && write->data.size() <= kMaxWriteData &&
              write->data.front() == '#');
        const std::string request = PackWriteRs485RequestPublishMsg(*write, id);
        // The data becomes count values after the count: one "," per "#".
        Check(request.find('#') == std::string::npos);
    }
    if (const auto io = ParseReadIo(dashed)) {
        Check(io->type >= 1 && io->type <= 6);
        PackIORequestPublishMsg(io->type, io->number, id);
    }
    if (const auto value = ParseSystemValue(equals)) {
        Check(*value == 1 || *value == 2);
    }
    if (const auto ao = ParseSetAo(dashed)) {
        ControlRecord control;
        control.ui8_ControlType = 4;
        control.ui8_IONumber = ao->number;
        control.f32_IOValue = ao->value;
        PackControlDataPublishMsg(control, id);
    }
    if (const auto out = ParseDo(dashed)) {
        Check(out->number >= 1 && out->number <= 4 && out->value <= 1);
        ControlRecord control;
        control.ui8_ControlType = 2;
        control.ui8_IONumber = out->number;
        control.ui8_IOValue = out->value;
        PackControlDataPublishMsg(control, id);
    }
    PackReadAllRequest(id);
    const std::string response =
        BuildCommandResponse(id, std::string(ResultWord(word)) + "=SUCCESS", "2024-05-01 10:00:00");
    Check(!response.empty() && response.back() == '\0');
    Check(ReplyId(id) < 256);
    return 0;
}
