/*
 * Turns the working record into the comma-separated texts the service publishes. The periodic,
 * request and alarm records share their last fields through RecordTail and take the values text
 * from the caller, who gets it from JoinAIValues or, for a burst, from BurstValueText. A
 * per-request reply takes two steps: PerRequestReply picks the value and BuildAIPerRequestReply
 * writes it out. Nothing here keeps state between calls.
 */
#include "ai_service/ai_records.h"

#include <cstdio>

namespace gw::ai {

namespace {

std::string Fixed2(float value) {
    // The largest float has 39 digits before the point, 43 characters with sign, point and two
    // decimals, so 64 hold any value.
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Hex2(uint8_t value) {
    char text[8];
    // A good read, 'U', comes out as 55, a failed one, 'f', as 66, and 0 as 00.
    std::snprintf(text, sizeof(text), "%02x", value);
    return text;
}

// Pieces 5 to 10, shared by both records.
std::string RecordTail(const IOPubConfig& config, const IOPubData& data,
                       const std::string& values) {
    return Hex2(data.ui8_ReadStatus) + "," + Quoted(values) + "," + Quoted(data.i8_TimeStamp) +
           "," + std::to_string(data.ui8_TxStatus) + "," + Quoted(data.ui8_TxTimeStamp) + "," +
           Quoted(config.OverallRecordendmark);
}

}  // namespace

std::string JoinAIValues(const IOPubData& data, int inputs) {
    std::string text;
    // Both limits are needed: the record holds kMaxInputs values whatever count is passed. Values
    // 7.2 and 88.88 give 7.20_88.88; a count of 0 gives an empty text.
    for (int i = 0; i < inputs && i < kMaxInputs; ++i) {
        if (i > 0) {
            text += "_";
        }
        text += Fixed2(data.f32_AIValue[i]);
    }
    return text;
}

std::string PackAIValues(const IOPubData& data, int inputs) {
    return Quoted(JoinAIValues(data, inputs));
}

std::string BuildAIORecord(const IOPubConfig& config, const IOPubData& data, int32_t request_id,
                           const std::string& values) {
    return Quoted(config.OverallRecordstartmark) + "," + Quoted(data.ui8_SrcId) + "," +
           std::to_string(data.ui8_RecordType) + "," + std::to_string(request_id) + "," +
           RecordTail(config, data, values);
}

std::string BuildAIOAlarmRecord(const IOPubConfig& config, const IOPubData& data, int32_t count,
                                const std::string& values) {
    return Quoted(config.OverallRecordstartmark) + "," + Quoted(data.ui8_SrcId) + ",\"" +
           std::to_string(data.ui8_RecordType) + "\"," + std::to_string(count) + "," +
           RecordTail(config, data, values);
}

std::string BuildAIPerRequestReply(const AIPerRequestPubData& reply) {
    return "\"<\"," + Quoted(reply.ui8_SrcId) + "," + Quoted(reply.ui8_RequestName) + "," +
           Quoted(reply.ui8_ValueName) + "," + Quoted(Fixed2(reply.f32_Value)) + "," +
           Quoted(reply.i8_TimeStamp) + ",\">\"";
}

AIPerRequestPubData PerRequestReply(const IOPubData& data, const AIRequest& request) {
    AIPerRequestPubData reply;
    reply.ui8_SrcId = "K718";
    reply.ui8_RequestName = "REQ" + std::to_string(request.request_id);
    reply.i8_TimeStamp = data.i8_TimeStamp;
    reply.f32_Value = kUnusedValue;
    const int n = request.number;
    // The number comes from a message and may be anything; only 1 and 2 may index the value
    // arrays, as 0 and 1. Other numbers keep the 88.88 set above, still under the name asked for.
    const bool input = n == 1 || n == 2;
    const std::string number = std::to_string(n);
    switch (request.kind) {
        case 0:
            reply.ui8_ValueName = "RAW_AI" + number;
            if (input) {
                reply.f32_Value = data.f32_AIRawValue[n - 1];
            }
            break;
        case 1:
            reply.ui8_ValueName = "RAW_AO" + number;
            break;
        case 2:
            reply.ui8_ValueName = "CONVERTED_AI" + number;
            if (input) {
                reply.f32_Value = data.f32_AIValue[n - 1];
            }
            break;
        case 3:
            reply.ui8_ValueName = "CONVERTED_AO" + number;
            break;
        default:
            break;  // no such value: empty name, 88.88
    }
    return reply;
}

std::string BurstValueText(const float* input1, const float* input2, uint32_t count, bool use1,
                           bool use2, size_t max_chars, bool* cut) {
    std::string text;
    *cut = false;
    // Both inputs of one sample form one piece, so a cut never parts them. With max_chars 9 and
    // samples of 1.00 and 2.00, the first piece 1.00-2.00- has 10 characters and is taken; the
    // next one sets *cut, and the text ends as 1.00-2.00.
    for (uint32_t k = 0; k < count; ++k) {
        std::string piece;
        if (use1) {
            piece += Fixed2(input1[k]) + "-";
        }
        if (use2) {
            piece += Fixed2(input2[k]) + "-";
        }
        // The trailing '-' is dropped at the end, so it may stand past the limit.
        if (text.size() + piece.size() > max_chars + 1) {
            *cut = true;
            break;
        }
        text += piece;
    }
    if (!text.empty() && text.back() == '-') {
        text.pop_back();
    }
    return text;
}

}  // namespace gw::ai
