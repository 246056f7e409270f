// The send-status acknowledgement: a forwarder's answer to one DbPacket,
// "<,read time,record number,status,handled time,>", published on the
// source's acknowledgement topic (the HTTP forwarder counts a terminating NUL
// in the payload, the MQTT forwarder does not). The collector reads it to
// mark the row delivered (255) or still unsent (0) and to release the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/db_packet.h"
#include "records/record_tokens.h"

namespace gw::records {

// The two statuses a forwarder answers with.
constexpr uint16_t kSendStatusDelivered = 255;
constexpr uint16_t kSendStatusNotDelivered = 0;

// Longest acknowledgement the collector reads, and longest read time or
// handled time in it.
constexpr size_t kMaxSendStatus = 499;
constexpr size_t kMaxSendStatusTime = 27;

// What the forwarders write, as the DbPacket and their settings give it: the
// read time is the DbPacket's value at the read-time position their
// configuration names (the collector's stamp "YYYY-MM-DD HH:MM:SS", or
// seconds since the epoch with CVDBReadTimeStampInSecSinceEpoch 1; empty
// when the packet has nothing there; up to kMaxDbPacketReadTime characters of
// another value when the position names another column); the record number
// is the DbPacket's (0..INT32_MAX) modulo 65536; the status 0 or 255; the
// handled time "dd/mm/yyyy HH:MM:SS". The HTTP forwarder sends the text whole
// with a NUL after it, the MQTT forwarder cut to kMaxMqttSendStatus
// characters without one. A new writer, or a field that can take more,
// belongs here.
constexpr size_t kMaxMqttSendStatus = 199;
struct SendStatusWriter {
    WriterRange db_record_number;
    uint16_t statuses[2];
    size_t read_time_max;
};
inline constexpr SendStatusWriter kSendStatusWriter = {
    {0, INT32_MAX}, {kSendStatusNotDelivered, kSendStatusDelivered}, kMaxDbPacketReadTime};

struct SendStatus {
    std::string read_time;       // the DbPacket's read time, as it carried it
    uint16_t record_number = 0;  // the DbPacket's record number modulo 65536
    uint16_t status = kSendStatusNotDelivered;
    std::string sent_time;  // local time the forwarder handled it, "dd/mm/yyyy HH:MM:SS"
};

// "<,%s,%u,%u,%s,>", cut to `max_length` characters.
std::string WriteSendStatus(const SendStatus& ack, size_t max_length = std::string::npos);

// Reads an acknowledgement as either forwarder sends it (its text up to a
// NUL). False, with *why and *ack untouched, unless the text is at most
// kMaxSendStatus characters of exactly six comma-separated fields: "<", a read
// time and a handled time of at most kMaxSendStatusTime characters each, a
// record number of bare decimal digits up to 65535 and a status of 0 or 255
// between them, and ">". A longer read time is refused rather than cut: the
// row's write time, which the update matches it against, is the collector's
// own stamp and never that long, so no row could be marked with it.
bool ReadSendStatus(const std::string& payload, SendStatus* ack, std::string* why);

}  // namespace gw::records
