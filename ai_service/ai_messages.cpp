#include "ai_service/ai_messages.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace gw::ai {

namespace {

bool Whole32(const std::string& text, int32_t* value) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

AITopicKind ClassifyTopic(const std::string& topic) {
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

int ParseBracketNumbers(const std::string& payload, int32_t* numbers, int count) {
    if (payload.compare(0, 2, "<,") != 0) {
        return 0;
    }
    size_t begin = 2;
    int read = 0;
    while (read < count) {
        const size_t comma = payload.find(',', begin);
        if (comma == std::string::npos) {
            break;
        }
        int32_t value = 0;
        if (!Whole32(payload.substr(begin, comma - begin), &value)) {
            break;
        }
        numbers[read++] = value;
        begin = comma + 1;
    }
    return read;
}

ControlDataMsg ParseControlData(const std::string& payload) {
    std::vector<std::string> tokens;
    size_t begin = 0;
    while (begin <= payload.size()) {
        size_t comma = payload.find(',', begin);
        if (comma == std::string::npos) {
            comma = payload.size();
        }
        tokens.push_back(payload.substr(begin, comma - begin));
        begin = comma + 1;
    }
    ControlDataMsg msg;
    auto token = [&](size_t k) { return k < tokens.size() ? tokens[k] : std::string(); };
    msg.start = token(0).empty() ? 0 : token(0)[0];
    msg.io_type = static_cast<int32_t>(std::strtol(token(1).c_str(), nullptr, 10));
    msg.ui8_RelayNumber = static_cast<int32_t>(std::strtol(token(2).c_str(), nullptr, 10));
    msg.ui8_RelayWriteValue = std::strtof(token(3).c_str(), nullptr);
    msg.request_id = static_cast<int32_t>(std::strtol(token(4).c_str(), nullptr, 10));
    msg.end = token(5).empty() ? 0 : token(5)[0];
    return msg;
}

}  // namespace gw::ai
