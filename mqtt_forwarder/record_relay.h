// The record relay (module mosquitto_pub_sub_client): the local client's
// message callback and its worker. Each DbPacket of the record collector is checked against
// the source's last record, turned into its document, published on the
// external broker and answered with a SendStatusRecord; command responses of
// the command processor are relayed out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "records/record_source.h"
#include "records/send_status.h"

struct mosquitto;
struct mosquitto_message;

namespace gw::mqtt {

// The per-source tables are indexed by record source.
using records::kAIO;
using records::kDIO;
using records::kRS232;
using records::kRS485;
using records::kSNMP;
using records::kSourceCount;
using records::kTemperature;

// The per-source send state, all zero at start, touched only by the relay.
struct OstrelRecordInformationRecord {
    std::array<int32_t, kSourceCount> i32_LastSentRecordNumber{};
    std::array<int32_t, kSourceCount> i32_CurrentRecordNumber{};
    std::array<std::string, kSourceCount> i8_LastDataSentTime;
    std::array<std::string, kSourceCount> i8_CurrentDataSentTime;
    std::array<std::string, kSourceCount> i8_CurrentRecordReadTime;
    std::array<std::string, kSourceCount> i8_LastRecordReadTime;
    std::array<int32_t, kSourceCount> i32_LastRecordSentStatus{};
    std::array<int32_t, kSourceCount> i32_CurrentRecordSentStatus{};
};
extern OstrelRecordInformationRecord OstrelRecordInformation;

// Longest acknowledgement text the relay sends; a longer one is cut.
constexpr size_t kAckTextMax = gw::records::kMaxMqttSendStatus;

// Reads /tmp/networkstatus into OstrelFlags (first line, a decimal value not 0
// means up); a missing file leaves the flags as they were.
void ReadNetworkStatus();

// The local client's message callback: it only queues the message for the
// relay's worker, which publishes, waits for the external broker's
// confirmation and acknowledges, so the local client's network thread never
// waits on the external link.
void on_message_mosq1(struct mosquitto* mosq, void* obj, const struct mosquitto_message* msg);

// Starts the relay's worker; call before the local client connects.
void StartRecordRelay();
// Ends the worker after the message in hand; call before the clients it
// publishes through are destroyed.
void StopRecordRelay();

}  // namespace gw::mqtt
