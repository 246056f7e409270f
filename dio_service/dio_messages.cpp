/*
 * Sorts received messages by topic and brings payloads to one bounded form before they are read as
 * ControlData.
 */
#include "dio_service/dio_messages.h"

#include <optional>

#include "common/mqtt_helpers.h"
#include "records/control_data.h"

namespace gw::dio {

TopicKind ClassifyTopic(const std::string& topic) {
    // Matches anywhere in the topic, so leading levels do not matter: "x/EREQ/DIORequest" is an
    // external request. The first match wins.
    if (topic.find("EREQ/DIOControlData") != std::string::npos ||
        topic.find("IREQ/DIOControlData") != std::string::npos) {
        return TopicKind::kControl;
    }
    if (topic.find("EREQ/DIORequest") != std::string::npos) {
        return TopicKind::kExternalRequest;
    }
    if (topic.find("IREQ/DIORequest") != std::string::npos) {
        return TopicKind::kInternalRequest;
    }
    if (topic.find("C/AppDataReq") != std::string::npos) {
        return TopicKind::kAppDataRequest;
    }
    return TopicKind::kOther;
}

std::string BoundedPayload(const std::string& payload) {
    return PayloadText(payload.data(), payload.size()).substr(0, kMaxPayloadChars);
}

bool IsDoControlMessage(const std::string& payload) {
    // A payload that does not read as ControlData gives an empty optional, and so false.
    const std::optional<records::ControlData> control =
        records::ReadControlData(BoundedPayload(payload));
    return control && control->io_type == records::kControlDigitalOutput;
}

}  // namespace gw::dio
