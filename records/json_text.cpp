#include "records/json_text.h"

#include <cctype>
#include <cstdio>

namespace gw::records {

namespace {

// The length of the well-formed UTF-8 sequence that starts at `at` (1 to 4),
// or 0 when the bytes there are no such sequence; `*bad` is then the length
// of the ill-formed part to replace: the lead byte with the continuation
// bytes that could still have belonged to it (the maximal subpart, as the
// Unicode standard recommends), so one U+FFFD stands for each broken
// character and a valid character after it is kept.
size_t Utf8SequenceLength(const std::string& text, size_t at, size_t* bad) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    *bad = 1;
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;  // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;  // a continuation byte alone, C0, C1 or F5..FF
    }
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) {
            return 0;
        }
        const unsigned char c = byte(at + k);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (c < min || c > max) {
            return 0;
        }
        *bad = k + 1;
    }
    return length;
}

const char* const kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string JsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            // JSON text is UTF-8: a byte sequence that is not (a record read
            // from a device in another encoding, a cut character) would make
            // a strict server reject the whole document.
            size_t bad = 1;
            const size_t length = Utf8SequenceLength(text, at, &bad);
            if (length == 0) {
                out += kReplacementCharacter;
                at += bad;
            } else {
                out.append(text, at, length);
                at += length;
            }
            continue;
        }
        ++at;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char code[8];
                    snprintf(code, sizeof(code), "\\u%04X", c);
                    out += code;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

std::string JsonKey(const std::string& key) {
    return "\"" + JsonEscape(key) + "\":";
}

std::string JsonTextMember(const std::string& key, const std::string& value) {
    return JsonKey(key) + "\"" + JsonEscape(value) + "\"";
}

bool IsJsonNumber(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    auto digit = [&](size_t k) { return k < n && isdigit(static_cast<unsigned char>(text[k])); };
    if (i < n && text[i] == '-') {
        ++i;
    }
    if (!digit(i)) {
        return false;
    }
    if (text[i] == '0') {
        ++i;
    } else {
        while (digit(i)) {
            ++i;
        }
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (!digit(i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (!digit(i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
    }
    return i == n;
}

std::string JsonBareValue(const std::string& value) {
    if (IsJsonNumber(value)) {
        return value;
    }
    return "\"" + JsonEscape(value) + "\"";
}

void JsonMemberList::Add(const std::string& member, const char* mid, const char* last) {
    if (count_ > 0) {
        text_ += pending_mid_;
    }
    text_ += member;
    pending_mid_ = mid;
    pending_last_ = last;
    ++count_;
}

std::string JsonMemberList::Text() const {
    return count_ > 0 ? text_ + pending_last_ : text_;
}

}  // namespace gw::records
