/*
 * Sorts an incoming topic into the kind of message it carries by searching it for fixed fragments.
 */
#include "ai_service/ai_messages.h"

namespace gw::ai {

AITopicKind ClassifyTopic(const std::string& topic) {
    // The fragment may stand anywhere in the topic, so a prefix does not matter; upper and lower
    // case must agree.
    if (topic.find("EREQ/AIOControlData") != std::string::npos ||
        topic.find("IREQ/AIOControlData") != std::string::npos) {
        return AITopicKind::kControl;
    }
    if (topic.find("EREQ/AIORequest") != std::string::npos) {
        return AITopicKind::kExternalRequest;
    }
    if (topic.find("IREQ/AIORequest") != std::string::npos) {
        return AITopicKind::kInternalRequest;
    }
    if (topic.find("C/AppDataReq") != std::string::npos) {
        return AITopicKind::kAppDataRequest;
    }
    return AITopicKind::kOther;
}

}  // namespace gw::ai
