#include "command_processor/ravelle_messages.h"

#include <cstdio>

#include "records/request_text.h"

namespace gw::command {

namespace {

void Print(const std::string& text) {
    std::printf("######## Concatenated String = <%s> #########\n", VisibleText(text).c_str());
    std::printf("######## Concatenated String Length = <%zu> #########\n", text.size());
}

}  // namespace

std::string PackControlDataPublishMsg(const records::ControlData& control) {
    const std::string message = records::WriteControlData(control);
    Print(message.substr(0, message.size() - 1));  // the text without its NUL
    return message;
}

std::string PackIORequestPublishMsg(uint8_t kind, uint8_t number, int32_t request_id) {
    const std::string text = records::WriteRequestText({kind, number, request_id});
    Print(text);
    return text;
}

std::string PackReadRs485RequestPublishMsg(ApplicationIdRecord& app_id, const ReadRs485Command& cmd,
                                           int32_t request_id) {
    if (cmd.interface_id == 1 || cmd.interface_id == 2) {
        app_id.ui8_AppId = records::kAppIdRS485;
    }
    const std::string text =
        records::WriteRequestText({app_id.ui8_AppId, request_id, cmd.interface_id, cmd.meter});
    Print(text);
    return text;
}

std::string PackWriteRs485RequestPublishMsg(const WriteRs485Command& cmd, int32_t request_id) {
    std::string data = cmd.data;
    for (char& c : data) {
        if (c == '#') {
            c = ',';
        }
    }
    const std::string text =
        "<," + std::to_string(ReplyId(request_id)) + "," + std::to_string(cmd.port) + "," +
        std::to_string(cmd.slave) + "," + std::to_string(cmd.function_code) + "," +
        std::to_string(cmd.start_register) + "," + std::to_string(cmd.count) + data + ">";
    Print(text);
    return text;
}

std::string PackReadAllRequest(int32_t request_id) {
    const std::string text = "\"<\",\t," + std::to_string(request_id) + ",\">\"";
    Print(text);
    return text;
}

int PublishHealthEvent(const HealthEventPubData& event, const std::string& topic,
                       const PublishFunction& publish) {
    const std::string text = PackHealthEventData(event);
    Print(text);
    return publish(topic, text);
}

}  // namespace gw::command
