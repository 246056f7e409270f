// The HTTP forwarder's work on one record: the DbPacket of one source is
// split into its values, a repeat of the record just delivered is answered
// from memory, otherwise the source's document is built and posted when the
// WAN is up, and the collector gets its send-status acknowledgement
// "<,read time,record number,255|0,dd/mm/yyyy HH:MM:SS,>" (sent with its NUL).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "forwarding/json_config.h"
#include "forwarding/shared_config.h"
#include "http_forwarder/http_transfer.h"
#include "http_forwarder/quenby_config.h"

namespace gw::http {

// Send state per source, indexed 1 AIO, 2 DIO, 3 TEMPERATURE, 4 RS485,
// 5 RS232, 6 SNMP (0 and 7..9 unused): the record being handled and the
// record handled last.
struct PublishData {
    std::array<std::string, 10> c8_HTTPRecordDataReadTime;
    std::array<std::string, 10> c8_HTTPRecordDataSentTime;
    std::array<std::string, 10> c8_HTTPRecordProcessedDataReadTime;
    std::array<std::string, 10> c8_HTTPRecordProcessedDataSentTime;
    std::array<uint16_t, 10> ui16_HTTPRecordDataSentStatus{};
    std::array<uint16_t, 10> ui16_HTTPRecordProcessedDataSentStatus{};
    std::array<uint16_t, 10> ui16_HTTPRecordNumber{};
    std::array<uint16_t, 10> ui16_HTTPProcessedRecordNumber{};
};

// A record source as the forwarder's topic slots tie it: subscribe slot
// SubscribeTopic<subscribe_slot>, acknowledgement slot
// HTTPSendPublishTopic<ack_slot>, PublishData index.
struct SourceSlot {
    Source source;
    int subscribe_slot;
    int ack_slot;
    int publish_index;
};

// The six sources in the order their subscribe topics are compared
// (SubscribeTopic2 RS485 .. SubscribeTopic7 SNMP).
const std::array<SourceSlot, 6>& SourceSlots();

// Everything the record handler reads and keeps.
struct QuenbyContext {
    QuenbyConfig config;
    RecordTokenIndexes indexes;
    QuenbyFlags flags;
    PublishData publish;
    std::string server_response;  // the last rejection text read
    // How long the transfers of one record (the secondary post and the post)
    // may take together, below the configured limits; 0: only those.
    std::chrono::seconds transfer_budget{0};
    // Publishes an acknowledgement: (topic, payload bytes) -> 0 published,
    // -1 not. The payload includes the terminating NUL.
    std::function<int(const std::string&, const std::string&)> publish_ack;
};

// Handles one DbPacket (the payload's text) that arrived on the subscribe
// topic of `slot`. Always returns 0; every failure to deliver ends in an
// acknowledgement with status 0, while a text that is no DbPacket is refused
// unanswered.
int qv_handle_sub_data(QuenbyContext& context, const SourceSlot& slot, const std::string& payload);

}  // namespace gw::http
