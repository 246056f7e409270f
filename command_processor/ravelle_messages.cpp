/*
 * Builds the text of each outgoing message and prints it before handing it back. The records
 * functions fix the layout, while the code here picks the fields that go in. The pack functions
 * send nothing: their caller publishes the string they return, and only PublishHealthEvent passes
 * its text on, through the function it is given.
 */
#include "command_processor/ravelle_messages.h"

#include <cstdio>

#include "records/meter_request.h"
#include "records/request_text.h"

namespace gw::command {

namespace {

// The length is counted on the text itself, not on the visible form printed above it.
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
    records::MeterWriteRequest request;
    // This request carries the id in the form ReplyId gives it, where the other requests pass
    // request_id on unchanged.
    request.reply_id = ReplyId(request_id);
    request.line = cmd.port;
    request.slave = cmd.slave;
    request.function_code = cmd.function_code;
    request.start_register = cmd.start_register;
    request.count = cmd.count;
    // The data comes as "#v1#v2...": each value as the command gave it.
    for (size_t mark = cmd.data.find('#'); mark != std::string::npos;) {
        // For "#10#20" the first pass has mark 0 and next 3 and takes "10". The second finds no
        // further mark, so the length below becomes huge, substr stops at the end of the text with
        // "20", and the loop ends.
        const size_t next = cmd.data.find('#', mark + 1);
        // Text before the first "#" is dropped, "##" gives an empty value, and data without a "#"
        // gives no values.
        request.values.push_back(cmd.data.substr(mark + 1, next - mark - 1));
        mark = next;
    }
    const std::string text = records::WriteMeterWriteRequest(request);
    Print(text);
    return text;
}

std::string PackReadAllRequest(int32_t request_id) {
    const std::string text = records::WriteReadAllRequest(request_id);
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
