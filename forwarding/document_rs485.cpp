// The RS485 meter document: the record's fields, and its register blocks
// (value 17) converted through the meter's register maps into an object of
// named values (JSON) or into bare values in place of the raw words (CSV).
#include <cstdio>
#include <cstdlib>

#include "forwarding/document_rules.h"
#include "forwarding/documents.h"
#include "forwarding/shared_utilities.h"

namespace gw::fwd {

using detail::KnownField;
using detail::LineEnds;
using detail::MemberKind;
using detail::SourceStyle;

namespace {

// The table is built on the first call and shared from then on; initialisation of a local static
// runs once even when threads race to it.
const SourceStyle& RS485Style() {
    static const SourceStyle style = [] {
        SourceStyle s{Source::kRS485,
                      detail::CommonFields(false),
                      "RS485",
                      10,
                      LineEnds{",\n", "\n"},
                      LineEnds{",", ""},
                      LineEnds{",", ""},
                      LineEnds{",", ""},
                      false,
                      true};
        // The number in each row is the index of the record token that holds the value, as with 17
        // for the register field. The order of the rows does not set the order of the document,
        // which follows the configured FieldList.
        const KnownField more[] = {
            {"EMeterRS485RecordNumber", MemberKind::kNumber, 3, false},
            {"EMeterRS485RequestId", MemberKind::kNumber, 4, false},
            {"EMeterRS485InterfaceId", MemberKind::kNumber, 6, false},
            {"EMeterRS485CommIP", MemberKind::kText, 10, false},
            {"EMeterRS485MeterID", MemberKind::kText, 7, false},
            {"EMeterRS485MeterModel", MemberKind::kText, 8, false},
            {"EMeterRS485SlaveID", MemberKind::kNumber, 9, false},
            {"FunctionCodeUsed", MemberKind::kNumber, 12, false},
            {"EMeterRS485ResponseCode", MemberKind::kNumber, 15, false},
            {"StartingRS485RegisterAddress", MemberKind::kNumber, 11, false},
            {"NoOfRegisters", MemberKind::kNumber, 13, false},
            {"EMeterREG2", MemberKind::kRegisterObject, 17, false},
            {"AlarmStatus", MemberKind::kText, 21, false},
            {"EventStatus", MemberKind::kText, 22, false},
            {"NetworkOperator", MemberKind::kText, 23, false},
            {"NetworkMode", MemberKind::kText, 24, false},
            {"signalstrength", MemberKind::kText, 25, false},
            {"imei", MemberKind::kText, 26, false},
            {"RecordType", MemberKind::kNumber, 27, false},
        };
        s.fields.insert(s.fields.end(), std::begin(more), std::end(more));
        return s;
    }();
    return style;
}

// One register block of the register field: "<first>-<count>-<w>-<w>...".
struct RegisterBlock {
    int32_t first_register = 0;
    int32_t register_count = 0;
    std::string data;
};

// Cuts the register field into blocks at the first character of the
// configured separator (no separator: one block). Blocks past the hundredth
// are left out; a block without a register count and data is skipped.
std::vector<RegisterBlock> SplitBlocks(const std::string& field, const std::string& separator) {
    std::vector<std::string> pieces;
    // Without this branch, separator[0] below would have no real character to search for.
    if (separator.empty()) {
        pieces.push_back(field);
    } else {
        size_t start = 0;
        // The loop yields at least one piece, even for an empty field. A separator at the very end
        // adds an empty piece, which is counted in the printed number and dropped by the parsing
        // below.
        while (true) {
            size_t cut = field.find(separator[0], start);
            pieces.push_back(
                field.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
            if (cut == std::string::npos) {
                break;
            }
            start = cut + 1;
        }
    }
    printf("Number of register blocks : %zu\n", pieces.size());
    // The cut is made before parsing, so malformed pieces count toward the limit as well.
    if (pieces.size() > kRegisterBlocksMax) {
        printf("Only the first %zu register blocks are converted\n", kRegisterBlocksMax);
        pieces.resize(kRegisterBlocksMax);
    }
    std::vector<RegisterBlock> blocks;
    for (const std::string& piece : pieces) {
        // First register and count: the first two fields, runs of "-" taken
        // as one delimiter; the data is everything after the count's "-".
        size_t p = piece.find_first_not_of('-');
        // An empty piece, or one made only of "-", has no first register.
        if (p == std::string::npos) {
            continue;
        }
        size_t end_first = piece.find('-', p);
        if (end_first == std::string::npos) {
            continue;
        }
        size_t q = piece.find_first_not_of('-', end_first);
        if (q == std::string::npos) {
            continue;
        }
        size_t end_count = piece.find('-', q);
        // The count must be followed by a "-": "100-2" is skipped, while "100-2-" is kept with
        // empty data.
        if (end_count == std::string::npos) {
            continue;
        }
        RegisterBlock block;
        // "100-2-17-42" gives first register 100, count 2 and data "17-42". Neither substring can
        // contain a "-", so no minus sign reaches LeadingInteger.
        block.first_register = LeadingInteger(piece.substr(p, end_first - p));
        block.register_count = LeadingInteger(piece.substr(q, end_count - q));
        // Only one "-" is dropped here, unlike before the count: "100-2--5" leaves the data "-5".
        block.data = piece.substr(end_count + 1);
        printf("Block: FirstRegister %d RegisterCount %d Data %s\n", block.first_register,
               block.register_count, ShownText(block.data).c_str());
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// The converted values of all blocks of the record, in block order.
std::vector<std::vector<ConvertedValue>> ConvertBlocks(const RecordTokens& tokens,
                                                       const JsonConfig& config,
                                                       const RS485PortConfig& ports,
                                                       const DocumentOptions& options) {
    std::vector<std::vector<ConvertedValue>> converted;
    // Token 19 selects the meter and token 6 the line whose register maps are used for every block
    // of this record.
    const int32_t meter_index = LeadingInteger(tokens[19]);
    const int32_t line = LeadingInteger(tokens[6]);
    // With an index out of range the result is empty rather than an error: the JSON document then
    // carries an empty object, and the CSV document gets no converted values.
    if (meter_index < 0 || meter_index >= kMaxMetersPerLine) {
        printf("Meter index %d is outside 0 to %d: no register block converted\n", meter_index,
               kMaxMetersPerLine - 1);
        return converted;
    }
    ConversionSettings settings;
    settings.BoolTrue = config.BoolTrue;
    settings.BoolFalse = config.BoolFalse;
    settings.max_register_tokens = options.register_tokens_max;
    for (const RegisterBlock& block : SplitBlocks(tokens[17], config.BlockSeparatorCharacter)) {
        converted.push_back(ConvertRegisterBlock(ports, settings, meter_index, line,
                                                 block.first_register, block.register_count,
                                                 block.data));
    }
    return converted;
}

// "key":{...} of the EMeterREG2 entry.
void AddRegisterObject(JsonMemberList& members, const std::string& key, bool last_entry,
                       const RecordTokens& tokens, const JsonConfig& config,
                       const RS485PortConfig& ports, const DocumentOptions& options) {
    const bool new_line = config.ui32_EnableNewLineCharacter == 1;
    JsonMemberList values;
    // When MultiBlockEnable is not 1 the key still appears, with "{}" as its value.
    if (config.MultiBlockEnable == 1) {
        for (const auto& block : ConvertBlocks(tokens, config, ports, options)) {
            for (const ConvertedValue& value : block) {
                // Values marked unsupported are left out of the object, whereas the CSV path hands
                // the whole block to RegisterBlockCsv.
                if (value.supported) {
                    // The first ending is for a value that has a successor, the second for the
                    // last one, so no comma stands before the closing brace.
                    values.Add(JsonTextMember(value.key, value.value), new_line ? ",\n" : ",", "");
                }
            }
        }
    }
    std::string object = JsonKey(key) + "{";
    // These endings follow the whole object within the outer document, not the values inside it.
    LineEnds ends{",", new_line ? "\n" : ""};
    if (!values.Empty()) {
        object += values.Text();
        if (new_line) {
            // With new lines on, the closing depends on the position. The last entry closes after
            // two line breaks. For an earlier one the option moves the break from before the brace
            // to after the comma, giving "},\n" instead of "\n},".
            if (last_entry) {
                object += "\n\n}";
            } else if (options.rs485_object_close_then_new_line) {
                object += "}";
                ends.mid = ",\n";
            } else {
                object += "\n}";
            }
        } else {
            object += "}";
        }
    } else {
        object += "}";
    }
    members.Add(object, ends.mid, ends.last);
}

}  // namespace

// Walks the configured FieldList, which decides both which members appear and in what order. A
// known name takes its value from a record token, the register field becomes a nested object, and
// any other entry is handed to AddCustomMember.
std::string BuildRS485Json(const RecordTokens& tokens, const JsonConfig& config,
                           const RS485PortConfig& ports, const DocumentOptions& options) {
    const SourceStyle& style = RS485Style();
    const JsonSourceConfig& layout = config.JsonConfigRS485;
    const bool new_line = config.ui32_EnableNewLineCharacter == 1;
    const bool marks = config.i8_EnableCustomChar == 1;

    JsonMemberList members;
    const size_t count = layout.FieldList.size();
    for (size_t k = 0; k < count; ++k) {
        const std::string& entry = layout.FieldList[k];
        if (const KnownField* field = detail::FindField(style, entry)) {
            // The table's name finds the token, while the layout supplies the key that is printed.
            const std::string& key = layout.Key(field->name);
            if (field->kind == MemberKind::kRegisterObject) {
                // The object needs to know whether it is the last entry, because its closing brace
                // is laid out differently there.
                AddRegisterObject(members, key, k + 1 == count, tokens, config, ports, options);
            } else {
                detail::AddPlainMember(members, *field, key, tokens, new_line, true);
            }
            continue;
        }
        detail::AddCustomMember(members, style, layout, entry, new_line);
    }

    std::string document;
    // With marks "<" and ">" the document is "<{...}>" on one line. With new lines on, it begins
    // "\n<\n{\n" and ends "}\n>".
    if (new_line) {
        document = marks ? "\n" + config.StartMark + "\n{\n" : "\n{\n";
    } else {
        document = marks ? config.StartMark + "{" : "{";
    }
    document += members.Text();
    // No line break is added before this brace; one appears only if the last member's ending
    // brought it.
    document += "}";
    if (marks) {
        document += new_line ? "\n" + config.EndMark : config.EndMark;
    }
    return document;
}

// Writes tokens 0 to 16, then the converted values where token 17 held the raw words, then tokens
// 18 to 26. Token 27, the JSON RecordType, is not part of the row.
std::string BuildRS485Csv(const RecordTokens& tokens, const JsonConfig& config,
                          const RS485PortConfig& ports, const DocumentOptions& options) {
    const bool new_line = config.ui32_EnableNewLineCharacter == 1;
    std::string data;
    for (const auto& block : ConvertBlocks(tokens, config, ports, options)) {
        data += RegisterBlockCsv(block, new_line);
    }
    std::string document;
    // Each token here brings its own comma, so the converted data can follow token 16 directly.
    for (size_t i = 0; i <= 16; ++i) {
        document += tokens[i];
        document += ",";
    }
    document += data;
    for (size_t i = 18; i <= 26; ++i) {
        // From here the comma goes before a token, so the row ends without one after token 26.
        if (i > 18) {
            document += ",";
        }
        document += tokens[i];
    }
    return document;
}

// JSON takes precedence: with ui32_DataFormatToSend at 1, MultiBlockEnable only decides whether
// the register object is filled. For other formats it chooses between the converted CSV row and
// the received text.
std::string BuildRS485Document(const RecordTokens& tokens, const std::string& received,
                               const JsonConfig& config, const RS485PortConfig& ports,
                               const DocumentOptions& options) {
    if (config.ui32_DataFormatToSend == 1) {
        return BuildRS485Json(tokens, config, ports, options);
    }
    if (config.MultiBlockEnable == 1) {
        return BuildRS485Csv(tokens, config, ports, options);
    }
    // Neither JSON nor converted blocks: the record goes out as the collector
    // stored it, never as an empty document.
    return received;
}

}  // namespace gw::fwd
