/*
 * Chooses the text that leaves for the external broker for each record source. The daemon-wide
 * data format setting picks between a JSON builder and a plain form, which for most sources is the
 * received text itself. Analog records have a third form, the burst document, with its own switch.
 * The caller hands in an OstrelDocument, and the payload, its console label and the log flag are
 * filled together so that they describe the same form.
 */
#include "mqtt_forwarder/ostrel_documents.h"

#include "forwarding/documents.h"
#include "mqtt_forwarder/ostrel_config.h"
#include "records/json_text.h"

namespace gw::mqtt {

namespace {

// The site id of the burst document is part of that document's form on the
// server side; it is not the record's SiteID.
constexpr const char* kBurstSiteId = "ZR_12345";

gw::fwd::DocumentOptions OstrelOptions() {
    gw::fwd::DocumentOptions o;
    // Only these differences are set; the other options keep the defaults of DocumentOptions.
    o.analog_values_new_line = true;
    o.rs485_object_close_then_new_line = true;
    o.register_tokens_max = kOstrelRegisterTokensMax;
    return o;
}

}  // namespace

std::string BuildAnalogBurstDocument(const gw::records::RecordTokens& tokens) {
    // Both values are escaped because they come from the received text: a quote in one would
    // otherwise end its JSON string early.
    return std::string("{\"site_id\":\"") + kBurstSiteId + "\",\n\"time_stamp\":\"" +
           gw::records::JsonEscape(tokens[2]) + "\",\n\"ai_data\":\"" +
           gw::records::JsonEscape(tokens[6]) + "\"}\"";
}

bool BuildOstrelDocument(gw::records::Source source, const gw::records::RecordTokens& tokens,
                         const std::string& received, OstrelDocument* out) {
    const gw::fwd::JsonConfig& config = OstrelConfig.JsonConfig;
    const bool json = config.ui32_DataFormatToSend == 1;
    const gw::fwd::DocumentOptions options = OstrelOptions();
    // Set from the data format first; the burst case below overrides it, since that form is logged
    // even outside JSON mode.
    out->log_it = json;
    switch (source) {
        case kRS485:
            // The same builder serves every RS485 form, so the choice of form is made there from
            // the config; the branches below only pick the matching label.
            out->payload = gw::fwd::BuildRS485Document(tokens, received, config,
                                                       OstrelConfig.RS485PortConfig, options);
            if (json)
                out->label = "RS485 c8_PayloadTobeSent(JSON)";
            else if (config.MultiBlockEnable == 1)
                out->label = "RS485 c8_PayloadTobeSent(CSV)";
            else
                out->label = "RS485 c8_PayloadTobeSent";
            return true;
        case kDIO:
            out->payload =
                json ? gw::fwd::BuildInputJson(gw::records::Source::kDIO, tokens, config, options)
                     : received;
            out->label = json ? "DIO i8_AIPayloadtobeSent(JSON)" : "DIO c8_PayloadTobeSent";
            return true;
        case kRS232:
            out->payload = json ? gw::fwd::BuildRS232Json(tokens, config) : received;
            out->label = json ? "RS232 i8_AIPayloadtobeSent(JSON)" : "RS232 c8_PayloadTobeSent";
            return true;
        case kTemperature:
            out->payload = json ? gw::fwd::BuildInputJson(gw::records::Source::kTemperature, tokens,
                                                          config, options)
                                : received;
            out->label =
                json ? "TEMPERATURE c8_PayloadTobeSent(JSON)" : "TEMPERATURE c8_PayloadTobeSent";
            return true;
        case kAIO:
            // Tested before the data format, so the burst form wins: with ui32_BurstAIEnable 1 and
            // ui32_DataFormatToSend 0 the burst document is still sent, and logged.
            if (Genericcfg.ui32_BurstAIEnable == 1) {
                out->payload = BuildAnalogBurstDocument(tokens);
                out->label = "AIO c8_PayloadTobeSent(Modified)";
                out->log_it = true;
            } else if (json) {
                out->payload =
                    gw::fwd::BuildInputJson(gw::records::Source::kAIO, tokens, config, options);
                out->label = "AIO c8_PayloadTobeSent(JSON)";
            } else {
                out->payload = gw::fwd::BuildAIOCsv(tokens);
                out->label = "AIO i8_AIPayloadtobeSent";
            }
            return true;
        case kSNMP:
            out->payload = json ? gw::fwd::BuildSNMPJson(tokens, config) : received;
            out->label = json ? "SNMP c8_PayloadTobeSent(JSON)" : "SNMP c8_PayloadTobeSent";
            return true;
    }
    // Reached only for a source without a case; the payload has not been set then, so the caller
    // must not publish it.
    return false;
}

}  // namespace gw::mqtt
