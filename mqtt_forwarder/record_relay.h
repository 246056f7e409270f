// The record relay (module mosquitto_pub_sub_client): the local client's
// message callback. Each DbPacket of the record collector is checked against
// the source's last record, turned into its document, published on the
// external broker and answered with a SendStatusRecord; command responses of
// the command processor are relayed out.
#pragma once

#include <array>
#include <cstddef>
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

// The local client's message callback: handles the message whole, one at a
// time. A record is published on the external broker and the external
// broker's confirmation waited for (bounded) before the SendStatusRecord goes
// out; the local broker's acknowledgement of the DbPacket leaves only after
// the callback returns (the local client runs threaded, and its DbPacket
// subscriptions are QoS 1 at most: see SubscribeQos), so a DbPacket in hand
// at a kill is handed over again by the broker.
void on_message_mosq1(struct mosquitto* mosq, void* obj, const struct mosquitto_message* msg);

// The QoS of the local subscription internalBrokerSubTopic_<slot>, for the
// configured `sub_qos`. The DbPacket topics take at most QoS 1: at QoS 2 the
// library answers PUBREC before the callback runs, and the broker then counts
// the DbPacket delivered before it has been relayed. Other topics keep the
// configured QoS.
int SubscribeQos(size_t slot, int configured_qos);

}  // namespace gw::mqtt
