// Documents of the RS232, digital, temperature, analog and SNMP records, and
// the dispatch by source.
#include "forwarding/documents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forwarding/document_rules.h"
#include "forwarding/shared_utilities.h"

namespace gw::fwd {

using detail::KnownField;
using detail::LineEnds;
using detail::MemberKind;
using detail::SourceStyle;

namespace {

// Takes the base list by value, so the caller's list stays untouched and the additions follow the
// common fields.
std::vector<KnownField> With(std::vector<KnownField> fields,
                             std::initializer_list<KnownField> more) {
    fields.insert(fields.end(), more);
    return fields;
}

// The styles are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. The initialisers are positional: after the fields come the custom prefix
// and count, the custom line ends (new-line, then compact), the value line ends in the same order,
// and the two flags. Swapping two line ends would still compile and silently change the layout.
const SourceStyle& Style(Source source) {
    static const LineEnds kNewLine{",\n", "\n"};
    static const LineEnds kComma{",", ""};
    // The third item of each row is the index into the record's tokens. The order of rows does not
    // shape the document, since BuildJson follows the configured field list. RS232EMeterREG2 is
    // not key-tested, so it is written even when its key is "NA". Custom members end with "," in
    // both layouts.
    static const SourceStyle rs232{
        Source::kRS232,
        With(detail::CommonFields(true),
             {{"EMeterRS232RecordNumber", MemberKind::kNumber, 3, true},
              {"EMeterRS232RequestId", MemberKind::kNumber, 4, true},
              {"EMeterRS232InterfaceId", MemberKind::kNumber, 6, true},
              {"EMeterRS232MeterID", MemberKind::kText, 7, true},
              {"EMeterRS232MeterModel", MemberKind::kText, 8, true},
              {"EMeterRS232SlaveID", MemberKind::kNumber, 9, true},
              {"FunctionCodeUsed", MemberKind::kNumber, 11, true},
              {"EMeterRS232ResponseCode", MemberKind::kNumber, 14, true},
              {"StartingRS232RegisterAddress", MemberKind::kNumber, 10, true},
              {"NoOfRegisters", MemberKind::kNumber, 12, true},
              {"RS232EMeterREG2", MemberKind::kText, 16, false}}),
        "RS232",
        5,
        kComma,
        kComma,
        kComma,
        kComma,
        true,
        false};
    // The last value gets no line end here because BuildJson puts the newline before the closing
    // brace of this source.
    static const SourceStyle dio{
        Source::kDIO,
        With(detail::CommonFields(true), {{"DIRecordNumber", MemberKind::kNumber, 3, true},
                                          {"DIRequestId", MemberKind::kNumber, 4, true},
                                          {"DIRecordType", MemberKind::kNumber, 7, true}}),
        "DIO",
        5,
        kComma,
        kComma,
        LineEnds{",\n", ""},
        LineEnds{",", ""},
        true,
        false};
    // Custom and value members are separated by ",\n" in the compact layout too; only the plain
    // members change with the layout.
    static const SourceStyle temperature{
        Source::kTemperature,
        With(detail::CommonFields(true), {{"TemperatureRecordNumber", MemberKind::kNumber, 3, true},
                                          {"TemperatureRequestId", MemberKind::kNumber, 4, true},
                                          {"TemperatureRecordType", MemberKind::kNumber, 7, true}}),
        "Temperature",
        5,
        kNewLine,
        kNewLine,
        LineEnds{",\n", ""},
        LineEnds{",\n", ""},
        true,
        false};
    // Analog values stay on one line in both layouts unless the document options ask BuildJson for
    // ",\n".
    static const SourceStyle aio{
        Source::kAIO,
        With(detail::CommonFields(true), {{"AIRecordNumber", MemberKind::kNumber, 3, true},
                                          {"AIRequestId", MemberKind::kNumber, 4, true},
                                          {"AIRecordType", MemberKind::kNumber, 7, true}}),
        "AIO",
        5,
        kNewLine,
        kNewLine,
        LineEnds{",", ""},
        LineEnds{",", ""},
        true,
        false};
    static const SourceStyle snmp{
        Source::kSNMP,
        With(detail::CommonFields(true), {{"SNMPRecordNumber", MemberKind::kNumber, 3, true},
                                          {"SNMPRequestId", MemberKind::kNumber, 4, true},
                                          {"SNMPInterfaceId", MemberKind::kNumber, 6, true},
                                          {"SNMPDeviceType", MemberKind::kText, 7, true},
                                          {"SNMPDeviceName", MemberKind::kText, 8, true},
                                          {"SNMPDeviceIPAddress", MemberKind::kText, 9, true},
                                          {"SNMPDevicePortNumber", MemberKind::kNumber, 10, true},
                                          {"SNMPDeviceResponseCode", MemberKind::kNumber, 12, true},
                                          {"SNMPData", MemberKind::kText, 14, true}}),
        "SNMP",
        5,
        kNewLine,
        kNewLine,
        kComma,
        kComma,
        true,
        false};
    switch (source) {
        case Source::kRS232:
            return rs232;
        case Source::kDIO:
            return dio;
        case Source::kTemperature:
            return temperature;
        case Source::kAIO:
            return aio;
        // Every source without a case of its own gets the SNMP style, so a new source needs a case
        // here.
        default:
            return snmp;
    }
}

// The members of the field list of one non-RS485 source. `values` holds the
// split input values of a digital, temperature or analog record.
std::string BuildJson(const SourceStyle& style, const RecordTokens& tokens,
                      const JsonConfig& config, const std::vector<std::string>& values,
                      const DocumentOptions& options) {
    const JsonSourceConfig& layout = config.Layout(style.source);
    const bool new_line = config.ui32_EnableNewLineCharacter == 1;
    const std::string prefix = ValuePrefix(style.source);
    LineEnds value_ends = new_line ? style.values_new_line : style.values_compact;
    // The option replaces the style's line ends only for analog records in the new-line layout;
    // the compact layout ignores it.
    if (style.source == Source::kAIO && new_line && options.analog_values_new_line) {
        value_ends = LineEnds{",\n", ""};
    }
    const size_t input_count = layout.InputCount < kMaxInputs ? layout.InputCount : kMaxInputs;

    JsonMemberList members;
    int ordinal = 0;
    for (const std::string& entry : layout.FieldList) {
        // An entry is tried as a known field, then as a custom field, then as a value entry. The
        // first match wins, so a known or custom name that happens to contain the value prefix
        // never advances the ordinal.
        if (const KnownField* field = detail::FindField(style, entry)) {
            const std::string& key = layout.Key(field->name);
            if (field->key_tested && key == "NA") {
                continue;
            }
            detail::AddPlainMember(members, *field, key, tokens, new_line, false);
            continue;
        }
        if (detail::AddCustomMember(members, style, layout, entry, new_line)) {
            continue;
        }
        // Searching for an empty prefix succeeds in any string, so without the first test a source
        // with no value prefix would treat each unknown entry as a value.
        if (prefix.empty() || entry.find(prefix) == std::string::npos) {
            continue;
        }
        // A value entry: the input number follows the prefix's length; the
        // ordinal counts every value entry of the list.
        ++ordinal;
        // The size test keeps the pointer inside the entry. Text without leading digits gives 0,
        // which the range check below rejects, as it does negative numbers. With a three-character
        // prefix, "abc12" gives input 12.
        long input =
            entry.size() > prefix.size() ? strtol(entry.c_str() + prefix.size(), nullptr, 10) : 0;
        // The ordinal has already advanced, so a skipped entry still uses up its number. With
        // entries for inputs 1, 2 and 3, all keys "NA" and input 2 disabled, the members are named
        // prefix1 and prefix3.
        if (input < 1 || static_cast<size_t>(input) > input_count) {
            continue;
        }
        // Temperature records do not consult InputEnable; their inputs are limited by InputCount
        // alone.
        if (style.source != Source::kTemperature && layout.InputEnable[input - 1] != 1) {
            continue;
        }
        const std::string& value_key = layout.ValueKeys[input - 1];
        // The fallback name carries the entry's place among the value entries, not its input
        // number: if input 3 is listed first, it is named with 1.
        std::string name = value_key == "NA" ? prefix + std::to_string(ordinal) : value_key;
        // A record with fewer values than configured inputs yields an empty value instead of a
        // read past the end.
        const std::string value =
            static_cast<size_t>(input - 1) < values.size() ? values[input - 1] : std::string();
        members.Add(JsonKey(name) + JsonBareValue(value), value_ends.mid, value_ends.last);
    }

    std::string document = new_line ? "\n{\n" : "\n{";
    document += members.Text();
    // Digital and analog value members leave no newline after the last one, so it is added here;
    // the other sources close with the brace alone.
    if (new_line && (style.source == Source::kDIO || style.source == Source::kAIO)) {
        document += "\n}";
    } else {
        document += "}";
    }
    return document;
}

}  // namespace

// Returns exactly `count` slots, padding with empty strings when the text runs out. Signed example
// with "-5.0-21", '-' and count 2: the search starts at index 1, finds the separator at index 4
// and stores "-5.0"; the rest, "21", becomes the last slot.
std::vector<std::string> SplitInputValues(const std::string& values, char separator, size_t count,
                                          bool signed_values) {
    std::vector<std::string> slots;
    if (count == 0) {
        return slots;
    }
    size_t position = 0;
    // Runs count - 1 times, since the last slot is taken after the loop without looking for a
    // separator.
    for (size_t i = 0; i + 1 < count; ++i) {
        if (position > values.size()) {
            slots.emplace_back();
            continue;
        }
        size_t search = position;
        if (signed_values && search < values.size() && values[search] == '-') {
            ++search;  // a minus sign, not a separator
        }
        size_t next = values.find(separator, search);
        if (next == std::string::npos) {
            slots.push_back(values.substr(position));
            // One past the end marks the text as used up. A position equal to the size is
            // different: it is the empty value after a final separator.
            position = values.size() + 1;
        } else {
            slots.push_back(values.substr(position, next - position));
            position = next + 1;
        }
    }
    std::string last = position <= values.size() ? values.substr(position) : std::string();
    if (signed_values) {
        // Only separators, or nothing at all, gives npos and empties the slot. For "21.5-22.06--"
        // with count 2 the last slot is first "22.06--" and is cut to "22.06".
        const size_t end = last.find_last_not_of(separator);
        last.erase(end == std::string::npos ? 0 : end + 1);
    }
    slots.push_back(last);
    return slots;
}

// RS232 records have no split input values, so an empty list is passed, and the default options
// apply.
std::string BuildRS232Json(const RecordTokens& tokens, const JsonConfig& config) {
    return BuildJson(Style(Source::kRS232), tokens, config, {}, DocumentOptions());
}

std::string BuildInputJson(Source source, const RecordTokens& tokens, const JsonConfig& config,
                           const DocumentOptions& options) {
    const JsonSourceConfig& layout = config.Layout(source);
    // The same cap as in BuildJson, so each input number accepted there has a slot in the list
    // made here. Change both together.
    const size_t count = layout.InputCount < kMaxInputs ? layout.InputCount : kMaxInputs;
    // Analog values are parted by "_", so a "-" inside one stays part of it. Only temperatures
    // need the signed split, because there "-" is both separator and sign.
    const char separator = source == Source::kAIO ? '_' : '-';
    std::vector<std::string> values =
        SplitInputValues(tokens[6], separator, count, source == Source::kTemperature);
    for (size_t i = 0; i < values.size(); ++i) {
        printf("%s input value[%zu] = %s\n", SourceName(source), i, ShownText(values[i]).c_str());
    }
    return BuildJson(Style(source), tokens, config, values, options);
}

std::string BuildAIOCsv(const RecordTokens& tokens) {
    std::string document;
    for (size_t i = 0; i <= 8; ++i) {
        if (i > 0) {
            document += ",";
        }
        if (i == 6) {
            // The replacement works in place, so it is given a copy; the record's tokens stay
            // unchanged.
            std::string values = tokens[6];
            ReplaceUnderscoreWithHyphen(values);
            document += values;
        } else {
            document += tokens[i];
        }
    }
    return document;
}

std::string BuildSNMPJson(const RecordTokens& tokens, const JsonConfig& config) {
    return BuildJson(Style(Source::kSNMP), tokens, config, {}, DocumentOptions());
}

// RS485 is handed over before the format flag matters here, because its builder picks between
// JSON, CSV and received text itself. Of the other sources, only analog has a CSV form that
// differs from the received text.
std::string BuildDocument(Source source, const RecordTokens& tokens, const std::string& received,
                          const JsonConfig& config, const RS485PortConfig& ports,
                          const DocumentOptions& options) {
    const bool json = config.ui32_DataFormatToSend == 1;
    switch (source) {
        case Source::kRS485:
            return BuildRS485Document(tokens, received, config, ports, options);
        case Source::kRS232:
            return json ? BuildRS232Json(tokens, config) : received;
        case Source::kDIO:
        case Source::kTemperature:
            return json ? BuildInputJson(source, tokens, config, options) : received;
        case Source::kAIO:
            return json ? BuildInputJson(source, tokens, config, options) : BuildAIOCsv(tokens);
        case Source::kSNMP:
            return json ? BuildSNMPJson(tokens, config) : received;
    }
    // Reached only by a source value outside the listed cases.
    return received;
}

}  // namespace gw::fwd
