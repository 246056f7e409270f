// The record relay (module mosquitto_pub_sub_client): the local client's
// message callback. Each DbPacket of the record collector is checked against
// the source's last record, turned into its document, published on the
// external broker and answered with a SendStatusRecord; command responses of
// the command processor are relayed out.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "records/record_source.h"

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

// Tokens kept of one record, and their length.
constexpr size_t kRelayTokensMax = 130;
constexpr size_t kRelayTokenLengthMax = 1999;
// Read-time text kept for the acknowledgement.
constexpr size_t kReadTimeMax = 199;

// "<,%s,%d,%d,%s,>" cut to 199 characters: read time, record number, status,
// handled time.
std::string SendStatusRecordText(const std::string& read_time, int32_t record_number,
                                 int32_t status, const std::string& sent_time);

// The record number of a token: its leading decimal integer reduced to an
// unsigned 16-bit value (70000 -> 4464, -1 -> 65535, no digits -> 0).
int32_t RecordNumber16(const std::string& token);

// Reads /tmp/networkstatus into OstrelFlags (first line, a decimal value not 0
// means up); a missing file leaves the flags as they were.
void ReadNetworkStatus();

// The local client's message callback.
void on_message_mosq1(struct mosquitto* mosq, void* obj, const struct mosquitto_message* msg);

}  // namespace gw::mqtt
