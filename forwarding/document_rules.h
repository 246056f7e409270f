// The member rules shared by the documents of all sources: member kinds, the
// line ends of the two layouts, openings and closings. Internal to the
// document builders.
#pragma once

#include <string>
#include <vector>

#include "forwarding/json_config.h"
#include "records/json_text.h"
#include "records/record_tokens.h"

namespace gw::fwd::detail {

enum class MemberKind {
    kText,            // "key":"value"
    kNumber,          // "key":<integer of the value>
    kEpoch,           // "key":<seconds since the epoch of the read time>
    kRegisterObject,  // RS485 register blocks as an object of named values
};

// One known field of a source: its setting name (which is also the
// field-list entry naming it), how it is written and from which value.
struct KnownField {
    const char* name;
    MemberKind kind;
    int token;
    bool key_tested;  // skipped when its key is "NA"
};

// The common fields every source knows first.
inline std::vector<KnownField> CommonFields(bool site_key_tested) {
    return {{"SiteID", MemberKind::kText, 1, site_key_tested},
            {"ReadTimeStamp", MemberKind::kText, 2, false},
            {"EpochTimeStamp", MemberKind::kEpoch, 2, false}};
}

// A pair of line ends: after a member that another member follows, and after
// the last member written.
struct LineEnds {
    const char* mid;
    const char* last;
};

// Line ends of text, number and epoch members.
inline LineEnds PlainEnds(bool new_line) {
    return new_line ? LineEnds{",\n", "\n"} : LineEnds{",", ""};
}

// The per-source parts of a document.
struct SourceStyle {
    Source source;
    std::vector<KnownField> fields;
    const char* custom_prefix;  // "<prefix>Customfield<n>", "<prefix>CustomParam<n>"
    int custom_count;
    LineEnds custom_new_line;  // custom member line ends, new-line layout
    LineEnds custom_compact;   // and compact layout
    LineEnds values_new_line;  // value members (digital, temperature, analog)
    LineEnds values_compact;
    bool keys_tested;           // "NA" keys skip their field (all sources but RS485)
    bool epoch_quoted_compact;  // RS485: "key":"<epoch>" in the compact layout
};

// Writes the member of a text, number or epoch field into `members`.
void AddPlainMember(JsonMemberList& members, const KnownField& field, const std::string& key,
                    const RecordTokens& tokens, bool new_line, bool epoch_quoted);

// If `entry` names a custom field of the style ("<prefix>Customfield<n>"),
// adds its member (unless its key is "NA" and keys are tested) and returns
// true; false when the entry names no custom field.
bool AddCustomMember(JsonMemberList& members, const SourceStyle& style,
                     const JsonSourceConfig& layout, const std::string& entry, bool new_line);

// The known field named by `entry`, or nullptr.
const KnownField* FindField(const SourceStyle& style, const std::string& entry);

}  // namespace gw::fwd::detail
