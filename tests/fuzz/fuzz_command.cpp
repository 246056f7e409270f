// The command processor's reading of a command message over arbitrary
// payloads: the split into its four tokens (SplitCommandMessage), the command
// word (FindCommandWord), the fields after it (CommandFields) and every
// command's field parser, then the message each accepted command becomes
// (the ControlData, IORequest and RS485 request builders and the response),
// and the services' readers of the ControlData and the response, which must
// read back what was written.
// Each parser sees the fields of every payload, not only of its own word, so
// that all of them meet all shapes; the properties the builders rely on
// (ranges, the data form of a write) are checked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_processor/ravelle_messages.h"
#include "records/command_response.h"
#include "records/command_text.h"
#include "records/control_data.h"

using namespace gw::command;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Writes the ControlData as the command processor sends it; when `read_back`,
// requires the services' reader to read the same numbers.
void SendControl(int32_t type, int32_t number, int32_t digital, float analog, int32_t id,
                 bool read_back) {
    gw::records::ControlData control;
    control.io_type = type;
    control.number = number;
    control.digital_value = digital;
    control.analog_value = analog;
    control.request_id = id;
    const std::string text = PackControlDataPublishMsg(control);
    const std::optional<gw::records::ControlData> read = gw::records::ReadControlData(text);
    if (read_back) {
        Check(read && read->io_type == type && read->number == number && read->request_id == id);
        Check(type != gw::records::kControlDigitalOutput || read->digital_value == digital);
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
        SendControl(2, relay->relay, relay->action != 0 ? 1 : 0, 0.0f, id, true);
    }
    if (const auto read = ParseReadRs485(dashed)) {
        PackReadRs485RequestPublishMsg(app_id, *read, id);
    }
    if (const auto write = ParseWriteRs485(dashed)) {
        Check(write->count >= 1 && write->data.size() <= gw::records::kMaxWriteData &&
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
        // The parser takes finite values only (a value beyond a float, "inf"
        // and "nan" are refused); each is sent and read back.
        Check(std::isfinite(ao->value));
        SendControl(4, ao->number, 0, ao->value, id, true);
    }
    if (const auto out = ParseDo(dashed)) {
        Check(out->number >= 1 && out->number <= 4 && out->value <= 1);
        SendControl(2, out->number, out->value, 0.0f, id, true);
    }
    PackReadAllRequest(id);
    const std::string response = gw::records::WriteCommandResponse(
        {id, std::string(ResultWord(word)) + "=SUCCESS", "2024-05-01 10:00:00"});
    Check(!response.empty() && response.back() == '\0');
    Check(ReplyId(id) < 256);
    const std::optional<gw::records::CommandResponse> read =
        gw::records::ReadCommandResponse(response);
    Check(read.has_value() == (word != CommandWord::kNone));
    Check(!read || read->request_id == static_cast<int32_t>(ReplyId(id)));
    return 0;
}
