#include "records/json_text.h"

#include <cctype>
#include <cstdio>

namespace gw::records {

std::string JsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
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
