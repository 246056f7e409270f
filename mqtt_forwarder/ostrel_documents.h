// The documents the MQTT forwarder publishes, built by the HTTP forwarder's
// document builders with this daemon's layout differences (analog value
// members end their line in the new-line layout, the RS485 register object
// closes with "}" and ",\n", 100 register values per block), plus the two
// forms only this daemon sends: the analog burst document and, for RS232,
// temperature and SNMP records outside JSON mode, the received text unchanged.
#pragma once

#include <string>

#include "mqtt_forwarder/record_relay.h"
#include "records/record_tokens.h"

namespace gw::mqtt {

// Register values of one block that are converted.
constexpr size_t kOstrelRegisterTokensMax = 100;

struct OstrelDocument {
    std::string payload;
    // What the console line calls it ("RS485 c8_PayloadTobeSent(JSON)", ...).
    std::string label;
    // JSON and burst documents are also written to the log file.
    bool log_it = false;
};

// Builds the document of a record of `source` from its values and the text as
// received. False when the source has no document (never for the six record
// sources). May throw std::bad_alloc.
bool BuildOstrelDocument(gw::records::Source source, const gw::records::RecordTokens& tokens,
                         const std::string& received, OstrelDocument* out);

// The analog burst document the server side reads as it is:
// {"site_id":"ZR_12345",\n"time_stamp":"<value 2>",\n"ai_data":"<value 6>"}"
// (the quote after the closing brace is part of that form).
std::string BuildAnalogBurstDocument(const gw::records::RecordTokens& tokens);

}  // namespace gw::mqtt
