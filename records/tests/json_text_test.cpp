// JSON text escaping: what a record carries must never make the document
// invalid JSON text, and ordinary text must pass unchanged.
#include "records/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::records {
namespace {

// Feeds valid and broken UTF-8 to JsonEscape and checks the exact bytes that come out, then checks
// that the member and bare value writers apply the same replacement. This constant is U+FFFD in
// UTF-8, the character expected in place of broken bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// A sequence that begins well but is cut short gives one replacement: E2 82 before "A" becomes one
// U+FFFD. Where the second byte cannot follow the lead, each byte is replaced alone, so E0 80 AF
// gives three.
TEST(JsonText, EscapeKeepsUtf8AndReplacesEachBrokenSequence) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // Some literals are split before "C" or "A" because a hex escape takes in every hex digit that
    // follows it.
    const Case cases[] = {
        {"plain ASCII", "Meter 12.5 kWh", "Meter 12.5 kWh"},
        {"quote, backslash and line end", "a\"b\\c\n", "a\\\"b\\\\c\\n"},
        {"two-byte character",
         "25 \xC2\xB0"
         "C",
         "25 \xC2\xB0"
         "C"},
        {"three-byte character", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"Latin-1 degree sign alone",
         "25 \xB0"
         "C",
         "25 " + kFffd + "C"},
        {"lone continuation bytes, one each", "\x80\x80", kFffd + kFffd},
        {"overlong slash", "\xC0\xAF", kFffd + kFffd},
        {"overlong three-byte slash", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"overlong four-byte slash", "\xF0\x80\x80\xAF", kFffd + kFffd + kFffd + kFffd},
        {"smallest three-byte character", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"smallest four-byte character", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"surrogate half", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"F5 and above never start a character", "\xF5x", kFffd + "x"},
        {"cut three-byte character before ASCII",
         "\xE2\x82"
         "A",
         kFffd + "A"},
        {"cut four-byte character at the end", "ok\xF0\x9F\x98", "ok" + kFffd},
        {"broken lead before a valid character", "\xC3\xC3\xA9", kFffd + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JsonEscape(c.in), c.out);
    }
}

// The name is escaped as well as the value. A bare value that is not a number, here "12" with a
// stray byte, comes out as quoted text.
TEST(JsonText, MembersCarryTheReplacementToo) {
    EXPECT_EQ(JsonTextMember("Model\xFF", "X\xFE"), "\"Model" + kFffd + "\":\"X" + kFffd + "\"");
    EXPECT_EQ(JsonBareValue("12\xB0"), "\"12" + kFffd + "\"");
}

}  // namespace
}  // namespace gw::records
