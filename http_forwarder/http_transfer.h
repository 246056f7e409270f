// Delivery of one document to the HTTP server (and to the secondary
// endpoint), and the two status files read around it: the WAN state
// (/tmp/networkstatus) and the server's rejection text
// (/root/serverresponsestring).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "http_forwarder/quenby_config.h"

namespace gw::http {

// The WAN state as last read: both 0 until a state has been read.
struct QuenbyFlags {
    int8_t c8_NWKUPFlag = 0;
    int8_t c8_NWKDNFlag = 0;
};

// Response bodies are kept up to 10239 bytes; a longer body aborts the
// transfer.
constexpr size_t kResponseBodyMax = 10239;

// When a record's transfers must have ended, whatever their configured
// limits; kNoTransferDeadline: only those limits.
using TransferDeadline = std::chrono::steady_clock::time_point;
constexpr TransferDeadline kNoTransferDeadline = TransferDeadline::max();

// Process-wide libcurl set-up, once before any transfer: global init, and
// SIGPIPE ignored (a server closing the connection must not end the daemon).
// Returns 0, or -1 when libcurl cannot be initialised.
int HttpGlobalInit();

// Reads the first line of /tmp/networkstatus: non-zero sets the WAN up, zero
// down; a missing or empty file leaves the flags as they were.
void ReadNetworkStatus(QuenbyFlags& flags);

// Sets the WAN flags from a network event text: its fifth comma-separated
// field "UP" (double quotes around it allowed) sets the WAN up, any other text
// down; a text without a fifth field changes nothing. Prints and logs both.
void CheckNWKEvent(const std::string& message, QuenbyFlags& flags);

// Reads the first line of /root/serverresponsestring without its line end
// into `text`; an unreadable file leaves `text` as it was.
void ReadServerResponseString(std::string& text);

// Posts `document` to HTTPServerURL with the configured method, headers,
// authentication and time limits, ending by `deadline` at the latest (a
// transfer cut there is not delivered). Delivered (0) only when the server answers
// 200 and, with serverresponsevalidationenable 1, the body does not contain
// the server response string; -1 otherwise. `server_response` holds the
// rejection text between calls.
int qv_run_curl_client(const ServerClientSettings& server, const std::string& document,
                       int32_t record_number, std::string& server_response,
                       TransferDeadline deadline = kNoTransferDeadline);

// Reads the record number a server names in its response body: the body is
// split on "," into at most 130 fields and the field at `record_index`
// (ui16_HTTPRecordIndex) is read as a decimal number into `record_number`.
// 0 for a number other than 0; -1 when it is 0, when the body has no such
// field, or when the field is not a whole number (`record_number` is then 0).
int qv_check_server_response(const std::string& body, uint16_t record_index,
                             int32_t* record_number);

// Posts `document` to SecondaryServerURL as a form post without
// authentication, ending by `deadline` at the latest. 0 when the endpoint
// answered 200, -1 otherwise.
int PublishToTestServer(const ServerClientSettings& server, const std::string& document,
                        TransferDeadline deadline = kNoTransferDeadline);

}  // namespace gw::http
