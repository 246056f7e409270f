#include "dio_service/dio_messages.h"

#include <cerrno>
#include <vector>

#include "common/number_parse.h"

namespace gw::dio {

namespace {

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(',', begin);
        fields.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) {
            return fields;
        }
        begin = end + 1;
    }
}

bool WholeNumber(const std::string& text, int32_t* value) {
    if (text.empty()) {
        return false;
    }
    const char first = text[0];
    if (!(first == '-' || first == '+' || (first >= '0' && first <= '9'))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const int32_t parsed = gw::StrToLong32(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace

TopicKind ClassifyTopic(const std::string& topic) {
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
    std::string text = payload.substr(0, payload.find('\0'));
    if (text.size() > kMaxPayloadChars) {
        text.resize(kMaxPayloadChars);
    }
    return text;
}

bool ParseControlData(const std::string& payload, ControlDataMsg* msg) {
    const std::vector<std::string> fields = SplitFields(BoundedPayload(payload));
    if (fields.size() != 6 || fields[0] != "<" || fields[5] != ">") {
        return false;
    }
    ControlDataMsg parsed;
    parsed.ui8_StartMark = '<';
    parsed.ui8_EndMark = '>';
    if (!WholeNumber(fields[1], &parsed.i32_IOType) ||
        !WholeNumber(fields[2], &parsed.i32_RelayNumber) ||
        !WholeNumber(fields[3], &parsed.i32_RelayWriteValue) ||
        !WholeNumber(fields[4], &parsed.i32_RequestId)) {
        return false;
    }
    *msg = parsed;
    return true;
}

int ParseBracketNumbers(const std::string& payload, int32_t* values, int max, bool* closed) {
    const std::vector<std::string> fields = SplitFields(BoundedPayload(payload));
    int count = 0;
    if (closed != nullptr) {
        *closed = false;
    }
    if (fields.empty() || fields[0] != "<") {
        return 0;
    }
    size_t k = 1;
    for (; k < fields.size() && count < max; ++k) {
        int32_t value = 0;
        if (!WholeNumber(fields[k], &value)) {
            break;
        }
        values[count++] = value;
    }
    if (closed != nullptr) {
        *closed = k + 1 == fields.size() && fields[k] == ">";
    }
    return count;
}

bool IsDoControlMessage(const std::string& payload) {
    ControlDataMsg msg;
    return ParseControlData(payload, &msg) && msg.i32_IOType == kDigitalOutputType;
}

}  // namespace gw::dio
