// The documents the forwarders deliver: one per record, built from the
// record's values (the DbPacket split at ","), the received text and the
// document configuration (JsonConfig), as JSON or in the CSV forms.
//
// Every builder is a pure function of its arguments and returns the whole
// document; nothing is kept between records. A builder may throw only
// std::bad_alloc, which the caller treats as a record that could not be built.
#pragma once

#include <string>

#include "forwarding/json_config.h"
#include "forwarding/register_maps.h"
#include "records/record_tokens.h"

namespace gw::fwd {

// Where the MQTT forwarder's layout differs from the HTTP forwarder's.
struct DocumentOptions {
    // New-line layout: analog value members end with ",\n" (HTTP: ",").
    bool analog_values_new_line = false;
    // New-line layout, register object of the RS485 document not the last
    // entry: the object closes with "}" and the next member follows after
    // ",\n" (HTTP: "\n}" and ",").
    bool rs485_object_close_then_new_line = false;
    // Register values converted per block.
    size_t register_tokens_max = kRegisterTokensMax;
};

// RS485 meter record (28 values). JSON when EnableJSON is 1; else the CSV line
// with converted register blocks when MultiblockEnable is 1; else the received
// text unchanged.
std::string BuildRS485Document(const RecordTokens& tokens, const std::string& received,
                               const JsonConfig& config, const RS485PortConfig& ports,
                               const DocumentOptions& options = DocumentOptions());
std::string BuildRS485Json(const RecordTokens& tokens, const JsonConfig& config,
                           const RS485PortConfig& ports,
                           const DocumentOptions& options = DocumentOptions());
std::string BuildRS485Csv(const RecordTokens& tokens, const JsonConfig& config,
                          const RS485PortConfig& ports,
                          const DocumentOptions& options = DocumentOptions());

// RS232 device record (19 values): JSON when EnableJSON is 1, else the
// received text unchanged.
std::string BuildRS232Json(const RecordTokens& tokens, const JsonConfig& config);

// Digital, temperature and analog records (9 values; the values of all
// inputs in value 6): JSON documents. `source` is kDIO, kTemperature or kAIO.
std::string BuildInputJson(Source source, const RecordTokens& tokens, const JsonConfig& config,
                           const DocumentOptions& options = DocumentOptions());

// The analog record's CSV form: values 0 to 8 joined by ",", with every "_"
// of value 6 turned into "-".
std::string BuildAIOCsv(const RecordTokens& tokens);

// SNMP device record (17 values): JSON document.
std::string BuildSNMPJson(const RecordTokens& tokens, const JsonConfig& config);

// The document of any source as the HTTP forwarder sends it: the source's
// JSON document when EnableJSON is 1, else its CSV form (the received text
// unchanged for RS232, DIO, TEMPERATURE and SNMP).
std::string BuildDocument(Source source, const RecordTokens& tokens, const std::string& received,
                          const JsonConfig& config, const RS485PortConfig& ports,
                          const DocumentOptions& options = DocumentOptions());

// The values of an input record's value 6, split into `count` values at
// `separator` (the last takes all that remains). With `signed_values` a "-"
// at the start or directly after a separator is a minus sign, not a
// separator (temperatures below zero), and the last value loses the
// separators that end the text: the empty positions of a temperature record
// packed in its fixed four positions ("21.5-22.06--" for two sensors).
std::vector<std::string> SplitInputValues(const std::string& values, char separator, size_t count,
                                          bool signed_values);

}  // namespace gw::fwd
