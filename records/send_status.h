// The send-status acknowledgement: a forwarder's answer to one DbPacket,
// "<,read time,record number,status,handled time,>", published on the
// source's acknowledgement topic (the HTTP forwarder counts a terminating NUL
// in the payload, the MQTT forwarder does not). The collector reads it to
// mark the row delivered (255) or still unsent (0) and to release the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gw::records {

// The two statuses a forwarder answers with.
constexpr uint16_t kSendStatusDelivered = 255;
constexpr uint16_t kSendStatusNotDelivered = 0;

// Longest acknowledgement the collector reads, and longest read time or
// handled time in it.
constexpr size_t kMaxSendStatus = 499;
constexpr size_t kMaxSendStatusTime = 27;

struct SendStatus {
    std::string read_time;       // the DbPacket's read time, as it carried it
    uint16_t record_number = 0;  // the DbPacket's record number modulo 65536
    uint16_t status = kSendStatusNotDelivered;
    std::string sent_time;  // local time the forwarder handled it, "dd/mm/yyyy HH:MM:SS"
};

// "<,%s,%u,%u,%s,>", cut to `max_length` characters.
std::string WriteSendStatus(const SendStatus& ack, size_t max_length = std::string::npos);

// Reads an acknowledgement (its text up to a NUL). False, with *why and *ack
// untouched, unless the text is at most kMaxSendStatus characters of exactly
// six comma-separated fields: "<", a read time and a handled time of at most
// kMaxSendStatusTime characters each, a record number of bare decimal digits
// up to 65535 and a status of 0 or 255 between them, and ">".
bool ReadSendStatus(const std::string& text, SendStatus* ack, std::string* why);

}  // namespace gw::records
