/*
 * Turns field-list entries into JSON members under the rules the sources share. FindField looks an
 * entry up among a style's known fields and AddPlainMember then writes it from the record's
 * tokens, while AddCustomMember handles entries whose name and value both come from the
 * configuration. The caller passes the same member list to both, so members appear in the order of
 * the calls.
 */
#include "forwarding/document_rules.h"

#include <cinttypes>
#include <cstdio>

namespace gw::fwd::detail {

void AddPlainMember(JsonMemberList& members, const KnownField& field, const std::string& key,
                    const RecordTokens& tokens, bool new_line, bool epoch_quoted) {
    const LineEnds ends = PlainEnds(new_line);
    const std::string& value = tokens[static_cast<size_t>(field.token)];
    std::string member;
    switch (field.kind) {
        case MemberKind::kText:
            member = JsonTextMember(key, value);
            break;
        case MemberKind::kNumber:
            member = JsonKey(key) + std::to_string(LeadingInteger(value));
            break;
        case MemberKind::kEpoch: {
            // Computed from this record's own read time; a read time that is
            // neither a date nor a count of seconds gives 0.
            int64_t epoch = 0;
            EpochFromReadTime(value, &epoch);
            std::string number = std::to_string(epoch);
            // Quotes need both the flag and the compact layout; the new-line layout writes the
            // bare number.
            member = JsonKey(key) + (epoch_quoted && !new_line ? "\"" + number + "\"" : number);
            break;
        }
        case MemberKind::kRegisterObject:
            // Nothing is added for a register object, so the caller has to write that member
            // itself.
            return;
    }
    members.Add(member, ends.mid, ends.last);
}

bool AddCustomMember(JsonMemberList& members, const SourceStyle& style,
                     const JsonSourceConfig& layout, const std::string& entry, bool new_line) {
    const std::string field_prefix = std::string(style.custom_prefix) + "Customfield";
    if (entry.compare(0, field_prefix.size(), field_prefix) != 0) {
        return false;
    }
    for (int n = 1; n <= style.custom_count; ++n) {
        // The whole entry must match: with prefix "DIO" and count 5, "DIOCustomfield3" matches at
        // n = 3, while "DIOCustomfield03" and "DIOCustomfield6" fall through to false.
        if (entry != field_prefix + std::to_string(n)) {
            continue;
        }
        const std::string& name = layout.Key(entry);
        if (style.keys_tested && name == "NA") {
            // True without a member: the entry is recognised, so the caller must not try it as
            // anything else.
            return true;
        }
        const std::string& value =
            layout.Key(std::string(style.custom_prefix) + "CustomParam" + std::to_string(n));
        const LineEnds ends = new_line ? style.custom_new_line : style.custom_compact;
        members.Add(JsonTextMember(name, value), ends.mid, ends.last);
        return true;
    }
    return false;
}

const KnownField* FindField(const SourceStyle& style, const std::string& entry) {
    for (const KnownField& field : style.fields) {
        if (entry == field.name) {
            return &field;
        }
    }
    return nullptr;
}

}  // namespace gw::fwd::detail
