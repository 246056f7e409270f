// JSON text pieces of the forwarders' documents.
//
// The documents are written member by member in the layout the server side
// expects (opening, member forms, separators, closing per source). These
// helpers keep every document valid JSON whatever the record holds: texts are
// escaped, and a separator is written only between members that were actually
// written. For ordinary input (no character that needs escaping, every listed
// field known and configured) the output is exactly the plain layout.
#pragma once

#include <string>
#include <vector>

namespace gw::records {

// The text escaped for use between JSON double quotes: '"' and '\\' get a
// backslash, control characters become \n, \r, \t, \b, \f or \u00XX. Valid
// UTF-8 is copied unchanged; each byte sequence that is not UTF-8 becomes
// U+FFFD (the replacement character), so the document stays JSON text.
std::string JsonEscape(const std::string& text);

// "\"<escaped key>\":"
std::string JsonKey(const std::string& key);

// "\"<escaped key>\":\"<escaped value>\""
std::string JsonTextMember(const std::string& key, const std::string& value);

// True when `text` is a JSON number as written (optional '-', digits without
// a leading zero, optional fraction and exponent).
bool IsJsonNumber(const std::string& text);

// A value written bare when it is a JSON number, else as an escaped string
// (an empty value becomes "").
std::string JsonBareValue(const std::string& value);

// The members of one JSON object (or of the register object inside the RS485
// document), joined as they are added. Each member brings two line ends: the
// one written after it when another member follows (`mid`, such as "," or
// ",\n") and the one written after it when it stays the last member written
// (`last`, such as "" or "\n"). So no separator is ever left dangling before
// the closing brace, and for a full list the text is member, mid, member, ...,
// member, last, exactly as the layout writes it.
class JsonMemberList {
  public:
    void Add(const std::string& member, const char* mid, const char* last);
    bool Empty() const { return count_ == 0; }
    size_t Count() const { return count_; }
    // The joined text with the last member's `last` line end.
    std::string Text() const;

  private:
    std::string text_;
    std::string pending_mid_;
    std::string pending_last_;
    size_t count_ = 0;
};

}  // namespace gw::records
