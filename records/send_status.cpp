/*
 * Converts a send-status acknowledgement to text and back. Reading checks total length, field
 * count and marks, time lengths, record number and status in that order, and the first failure
 * sets the reason.
 */
#include "records/send_status.h"

#include <vector>

#include "records/record_tokens.h"

namespace gw::records {

std::string WriteSendStatus(const SendStatus& ack, size_t max_length) {
    std::string text = "<," + ack.read_time + "," + std::to_string(ack.record_number) + "," +
                       std::to_string(ack.status) + "," + ack.sent_time + ",>";
    // Cutting removes characters from the end, the closing mark first; the default npos never
    // cuts.
    if (text.size() > max_length) {
        text.resize(max_length);
    }
    return text;
}

bool ReadSendStatus(const std::string& payload, SendStatus* ack, std::string* why) {
    const std::string text = payload.substr(0, payload.find('\0'));
    // Measured after the cut at the NUL, so a terminator does not count towards the limit.
    if (text.size() > kMaxSendStatus) {
        *why = std::to_string(text.size()) + " characters, more than " +
               std::to_string(kMaxSendStatus);
        return false;
    }
    const std::vector<std::string> fields = SplitFields(text);
    if (fields.size() != 6 || fields[0] != "<" || fields[5] != ">") {
        *why = "not the six fields \"<,read time,record number,status,handled time,>\"";
        return false;
    }
    // Just the upper length is checked, so an empty time passes.
    if (fields[1].size() > kMaxSendStatusTime || fields[4].size() > kMaxSendStatusTime) {
        *why = "a time longer than " + std::to_string(kMaxSendStatusTime) + " characters";
        return false;
    }
    int32_t number = 0;
    // The range check must precede the cast to uint16_t below, which would turn 65536 into 0.
    if (!ReadRecordNumber(fields[2], &number) || number > UINT16_MAX) {
        *why = "record number '" + fields[2] + "' is not a number from 0 to 65535";
        return false;
    }
    // The forwarders write exactly these two texts.
    const bool delivered = fields[3] == std::to_string(kSendStatusDelivered);
    // Compared as text, so "00" or "0255" is refused.
    if (!delivered && fields[3] != std::to_string(kSendStatusNotDelivered)) {
        *why = "status '" + fields[3] + "' is neither 255 nor 0";
        return false;
    }
    ack->read_time = fields[1];
    ack->record_number = static_cast<uint16_t>(number);
    ack->status = delivered ? kSendStatusDelivered : kSendStatusNotDelivered;
    ack->sent_time = fields[4];
    return true;
}

}  // namespace gw::records
