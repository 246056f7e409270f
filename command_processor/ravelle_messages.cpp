#include "command_processor/ravelle_messages.h"

#include <cstdio>

namespace gw::command {

namespace {

// The form of a message text: a NUL travels as its last byte where the
// receiver expects one.
std::string WithNul(std::string text) {
    text.push_back('\0');
    return text;
}

void Print(const std::string& text) {
    std::printf("######## Concatenated String = <%s> #########\n", VisibleText(text).c_str());
    std::printf("######## Concatenated String Length = <%zu> #########\n", text.size());
}

}  // namespace

unsigned ReplyId(int32_t request_id) {
    return static_cast<uint32_t>(request_id) % 256u;
}

std::string PackControlDataPublishMsg(const ControlRecord& control, int32_t entry1_request_id) {
    std::string text = "<," + std::to_string(control.ui8_ControlType) + "," +
                       std::to_string(control.ui8_IONumber) + ",";
    if (control.ui8_ControlType == 2) {
        text += std::to_string(control.ui8_IOValue) + ",";
    } else if (control.ui8_ControlType == 4 || control.ui8_ControlType == 6) {
        char value[64];
        std::snprintf(value, sizeof value, "%.2f,", static_cast<double>(control.f32_IOValue));
        text += value;
    }
    text += std::to_string(entry1_request_id) + ",>";
    Print(text);
    return WithNul(text);
}

std::string PackIORequestPublishMsg(uint8_t kind, uint8_t number, int32_t request_id) {
    const std::string text = "<," + std::to_string(kind) + "," + std::to_string(number) + "," +
                             std::to_string(request_id) + ",>";
    Print(text);
    return text;
}

std::string PackReadRs485RequestPublishMsg(ApplicationIdRecord& app_id, const ReadRs485Command& cmd,
                                           int32_t request_id) {
    if (cmd.interface_id == 1 || cmd.interface_id == 2) {
        app_id.ui8_AppId = 12;
    }
    const std::string text = "<," + std::to_string(app_id.ui8_AppId) + "," +
                             std::to_string(request_id) + "," + std::to_string(cmd.interface_id) +
                             "," + std::to_string(cmd.meter) + ",>";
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

std::string BuildCommandResponse(int32_t request_id, const std::string& result,
                                 const std::string& stamp) {
    return WithNul("<," + std::to_string(ReplyId(request_id)) + "," + result + "," + stamp + ",>");
}

int PublishHealthEvent(const HealthEventPubData& event, const std::string& topic,
                       const PublishFunction& publish) {
    const std::string text = PackHealthEventData(event);
    Print(text);
    return publish(topic, text);
}

}  // namespace gw::command
