// What the documents are made of: the format switches of FixedPacketConfig.cfg
// and, per source, the JSON member name of every known field (key file
// JsonKeyParameters<source>.cfg) and the ordered field list (index file
// JsonKeyParameters<source>Index.cfg), all in
// /root/JSONParametersAppComponent/etc/Config/.
//
// The readers here serve both forwarders: the HTTP forwarder's position
// numbering (1 AIO .. 6 SNMP) is in ReadJsonParameters/ReadJsonParametersIndex;
// a forwarder with another numbering calls ReadSourceKeyFile and
// ReadSourceIndexFile per source itself.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/json_text.h"
#include "records/record_source.h"
#include "records/record_tokens.h"
#include "records/register_values.h"

namespace gw::fwd {

using records::Source;
using records::SourceName;
// The kit writes record values with the record-format tools throughout.
using records::CombineRegisters;
using records::DecodeIEEE754Float;
using records::EpochFromReadTime;
using records::FormatRegisterValue;
using records::IsJsonNumber;
using records::JsonBareValue;
using records::JsonEscape;
using records::JsonKey;
using records::JsonMemberList;
using records::JsonTextMember;
using records::kRecordTokenLengthMax;
using records::kRecordTokensMax;
using records::LeadingInteger;
using records::RecordTokens;
using records::RegistersNeeded;

// Room of the per-source tables: inputs (value keys, enable flags, values)
// and the HTTP forwarder's field-list entries.
constexpr size_t kMaxInputs = 10;
constexpr size_t kFieldListMax = 130;
// Longest JSON key kept; a longer configured key is cut.
constexpr size_t kJsonKeyMax = 49;

// The JSON layout of one source.
struct JsonSourceConfig {
    // Field list: the entries of the index file in file order.
    std::vector<std::string> FieldList;
    // JSON key per known setting name of the source (field names, custom
    // fields and parameters). "NA" when the key file lacks the setting;
    // absent (read as the empty text) when the key file was never read.
    std::map<std::string, std::string> Keys;
    // Value keys AIValues<n>, DIValues<n>, TemperatureValues<n> for input n
    // at n - 1 ("NA" when missing).
    std::array<std::string, kMaxInputs> ValueKeys;
    // Enable flags of the analog and digital inputs (1 = written), at n - 1.
    std::array<uint16_t, kMaxInputs> InputEnable{};
    // Number of inputs, sensors or SNMP devices (held to 10 where it sizes
    // the tables above).
    uint16_t InputCount = 0;

    // The key configured for `setting` (empty when never read).
    const std::string& Key(const std::string& setting) const;
};

// The document switches and the six layouts.
struct JsonConfig {
    JsonSourceConfig JsonConfigAIO;
    JsonSourceConfig JsonConfigDIO;
    JsonSourceConfig JsonConfigRTD;
    JsonSourceConfig JsonConfigRS485;
    JsonSourceConfig JsonConfigRS232;
    JsonSourceConfig JsonConfigSNMP;
    // NoOfSources of DataSourcesConfig.cfg: the source positions the JSON
    // readers visit.
    uint32_t ui32_NoOfSources = 0;
    // EnableJSON: 1 sends JSON documents, anything else the CSV forms.
    uint32_t ui32_DataFormatToSend = 0;
    // EnableNewLineCharacter: 1 selects the new-line layout.
    uint32_t ui32_EnableNewLineCharacter = 0;
    // BlockSeperatorCharacter: its first character separates register blocks.
    std::string BlockSeparatorCharacter;
    // MultiblockEnable: 1 converts RS485 register blocks through the maps.
    int32_t MultiBlockEnable = 0;
    std::string BoolTrue;
    std::string BoolFalse;
    // EnableCustomChar: 1 frames the RS485 JSON document with the marks.
    int32_t i8_EnableCustomChar = 0;
    std::string StartMark;
    std::string EndMark;

    JsonSourceConfig& Layout(Source source);
    const JsonSourceConfig& Layout(Source source) const;
};

// The setting names a source's key file is searched for, in layout order
// (common settings, the source's fields, custom fields and parameters).
const std::vector<std::string>& KeySettings(Source source);

// Prefix of the value entries and value keys: "AIValues", "DIValues",
// "TemperatureValues"; empty for the other sources.
const char* ValuePrefix(Source source);

// Reads FixedPacketConfig.cfg: EnableJSON, EnableNewLineCharacter,
// BlockSeperatorCharacter and MultiblockEnable are required (a missing one
// stops the reading, -1), BoolTrue, BoolFalse, EnableCustomChar, StartMark
// and EndMark optional. `record_name` names the record in the printed lines
// ("QuenbyConfig"). Returns 0, or -1 when the file cannot be read or a
// required switch is missing.
int ReadFixedPacketConfig(JsonConfig& config, const std::string& path,
                          const char* record_name = "QuenbyConfig");

// Reads one source's key file into its layout: every setting of
// KeySettings(source) ("NA" when missing), then for the analog, digital and
// temperature sources the value keys 1 to the input count. Returns 0, or -1
// when the file cannot be read (the layout is left as it was).
int ReadSourceKeyFile(JsonSourceConfig& layout, Source source, const std::string& path);

// Reads one source's index file into its field list (at most `max_entries`
// entries; an unreadable file gives an empty list). `record_name` names the
// record in the printed lines. Returns the number of entries.
size_t ReadSourceIndexFile(JsonSourceConfig& layout, Source source, const std::string& path,
                           size_t max_entries = kFieldListMax,
                           const char* record_name = "QuenbyConfig");

// The HTTP forwarder's key files by position: 0 custom (never opened), 1 AIO,
// 2 DIO, 3 temperature, 4 RS485, 5 RS232, 6 SNMP; positions below
// ui32_NoOfSources are read. An unreadable key file ends the reading (-1).
int ReadJsonParameters(JsonConfig& config, const std::string& custom, const std::string& aio,
                       const std::string& dio, const std::string& rtd, const std::string& rs485,
                       const std::string& rs232, const std::string& snmp);

// The index files by the same positions (arguments in the board's order).
void ReadJsonParametersIndex(JsonConfig& config, const std::string& custom,
                             const std::string& rs485, const std::string& dio,
                             const std::string& aio, const std::string& rs232,
                             const std::string& rtd, const std::string& snmp);

}  // namespace gw::fwd
