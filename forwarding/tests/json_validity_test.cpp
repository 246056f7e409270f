// Whatever a record holds and however the layouts are configured, every JSON
// document the builders make is valid JSON (checked by a strict parser).
#include <gtest/gtest.h>

#include <cctype>

#include "forwarding/documents.h"

namespace gw::fwd {
namespace {

// A strict RFC 8259 parser; true when `text` is one JSON value with only
// white space around it.
class JsonChecker {
  public:
    // The text is kept by reference and not copied, so it must outlive the checker. The tests call
    // Valid() in the expression that makes the checker, while a string made from a literal still
    // exists.
    explicit JsonChecker(const std::string& text) : s_(text) {}
    // Value stops right behind the value it read, so text left over shows only in the last
    // comparison: for 007 it reads the first 0, stops at index 1 of 3, and the result is false.
    bool Valid() {
        Space();
        if (!Value()) {
            return false;
        }
        Space();
        return i_ == s_.size();
    }

  private:
    void Space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) {
            ++i_;
        }
    }
    bool Take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool String() {
        if (!Take('"')) {
            return false;
        }
        while (i_ < s_.size()) {
            // Read as unsigned so that a byte from 0x80 up, part of a UTF-8 character, is not
            // negative where char is signed; the 0x20 test below would then refuse a valid string.
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            // The character behind a backslash is consumed with it, so an escaped quote does not
            // end the string. A backslash at the very end of the text fails.
            if (c == '\\') {
                if (i_ >= s_.size()) {
                    return false;
                }
                char e = s_[i_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k) {
                        if (i_ >= s_.size() || !isxdigit(static_cast<unsigned char>(s_[i_++]))) {
                            return false;
                        }
                    }
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool Number() {
        size_t start = i_;
        Take('-');
        // A leading 0 stands alone. Digits behind it stay unread, and the caller then fails on
        // them, because it wants a comma, a closing mark or the end there.
        if (Take('0')) {
        } else if (i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_]))) {
            while (i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_;
        } else {
            return false;
        }
        if (Take('.')) {
            // The place where the digits start is kept so that an empty run shows: "1." fails
            // here, and "1e+" fails the same way below.
            size_t digits = i_;
            while (i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_;
            if (i_ == digits)
                return false;
        }
        if (Take('e') || Take('E')) {
            if (!Take('+'))
                Take('-');
            size_t digits = i_;
            while (i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_;
            if (i_ == digits)
                return false;
        }
        return i_ > start;
    }
    // Reads the inside of an object or array, its opening mark already consumed, up to and
    // including `close`. Value and Members call each other, so the stack grows with the nesting of
    // the text.
    bool Members(char close, bool keyed) {
        Space();
        // The closing mark is taken here for an empty object or array, and later only behind a
        // value. After a comma the loop wants another entry, so {"a":1,} fails in String at the
        // brace.
        if (Take(close)) {
            return true;
        }
        while (true) {
            Space();
            if (keyed) {
                if (!String())
                    return false;
                Space();
                if (!Take(':'))
                    return false;
                Space();
            }
            if (!Value())
                return false;
            Space();
            if (Take(close))
                return true;
            if (!Take(','))
                return false;
        }
    }
    bool Value() {
        if (i_ >= s_.size())
            return false;
        switch (s_[i_]) {
            case '{':
                ++i_;
                return Members('}', true);
            case '[':
                ++i_;
                return Members(']', false);
            case '"':
                return String();
            default:
                return Number();
        }
    }
    const std::string& s_;
    size_t i_ = 0;
};

// Shows that the checker can say no; one that accepted any text would let the next test pass on
// broken documents.
TEST(JsonValidity, CheckerTellsValidFromInvalid) {
    EXPECT_TRUE(JsonChecker("\n{\"a\":1,\"b\":{\"c\":\"x\\\"\"},\"d\":-1.5}").Valid());
    EXPECT_FALSE(JsonChecker("{\"a\":1,}").Valid());
    EXPECT_FALSE(JsonChecker("{\"a\":}").Valid());
    EXPECT_FALSE(JsonChecker("{\"a\":\"x\ny\"}").Valid());
    EXPECT_FALSE(JsonChecker("{\"a\":{}").Valid());
}

TEST(JsonValidity, EveryDocumentParses) {
    // Values that a device, a modem or a meter may put into a record.
    const std::vector<std::string> texts = {
        "plain", "", "quo\"te", "back\\slash", "tab\there", "cr\rlf", "ctl\x02", "-", "007", "1e5"};
    // Field lists whose last entries write nothing, with unknown, "NA" and
    // custom entries, value entries, the register object in every place.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"Unknown"},
        {"SiteID", "Unknown"},
        {"SiteID", "EMeterREG2"},
        {"EMeterREG2"},
        {"EMeterREG2", "SiteID", "NA"},
        {"SiteID",           "ReadTimeStamp",      "EpochTimeStamp",
         "DIValues1",        "DIValues9",          "AIValues1",
         "AIValues2",        "TemperatureValues1", "TemperatureValues2",
         "DIOCustomfield1",  "AIOCustomfield1",    "TemperatureCustomfield1",
         "SNMPCustomfield1", "RS232Customfield1",  "RS485Customfield1",
         "SNMPData",         "RS232EMeterREG2",    "EMeterRS485MeterModel",
         "EMeterREG2",       "RecordType",         "Unknown"},
    };
    RS485PortConfig ports;
    ports[0].i32_NoOfMetersPerLine = 1;
    ports[0].NumOfRegisterMapsPerMeter[0] = 3;
    ports[0].Maps[0][0] = RegisterMap{"a\"b", 100, 1, 0};
    ports[0].Maps[0][1] = RegisterMap{"c", 101, 1, 42};
    ports[0].Maps[0][2] = RegisterMap{"d", 200, 1, 3};  // in no block
    size_t documents = 0;
    for (const std::string& text : texts) {
        // Every value of every source holds the text; register data too.
        std::string record;
        // None of the texts holds a comma, so the record has exactly 28 fields for each of them
        // and the special indexes 6, 17 and 19 keep their place.
        for (int i = 0; i < 28; ++i) {
            std::string value = text;
            if (i == 6)
                value = "1_" + text + "-" + text;  // input values; RS485 line 1
            // With "#" as the separator this gives three blocks: one from register 100 with the
            // text in place of its first word, one without any dash, and one for register 101
            // alone.
            if (i == 17)
                value = "100-2-" + text + "-00FF#bad#101-1-0001";
            if (i == 19)
                value = "0";
            record += (i ? "," : "") + value;
        }
        const RecordTokens tokens(record);
        for (const auto& list : lists) {
            for (int form = 0; form < 4; ++form) {
                JsonConfig config;
                config.ui32_DataFormatToSend = 1;
                // Bit 0 of `form` turns the new line on and bit 1 turns multi-block off, so 0 to 3
                // cover all four pairs.
                config.ui32_EnableNewLineCharacter = form & 1;
                config.MultiBlockEnable = (form & 2) ? 0 : 1;
                config.BlockSeparatorCharacter = "#";
                for (Source source : {Source::kAIO, Source::kDIO, Source::kTemperature,
                                      Source::kRS485, Source::kRS232, Source::kSNMP}) {
                    JsonSourceConfig& layout = config.Layout(source);
                    layout.FieldList = list;
                    for (const std::string& setting : KeySettings(source)) {
                        // The text goes into the keys too, since an unescaped quote or control
                        // character breaks a document there just as in a value.
                        layout.Keys[setting] = setting == "SiteID" ? "NA" : "k" + text;
                    }
                    layout.ValueKeys.fill("NA");
                    layout.ValueKeys[1] = text;
                    layout.InputCount = 2;
                    layout.InputEnable = {1, 1};
                    const std::string document =
                        BuildDocument(source, tokens, record, config, ports);
                    ++documents;
                    EXPECT_TRUE(JsonChecker(document).Valid())
                        << SourceName(source) << " form " << form << ":\n"
                        << document;
                }
            }
        }
    }
    // 10 texts, 7 lists, 4 forms and 6 sources make 1680 documents; a combination left out of the
    // loops shows here.
    EXPECT_EQ(documents, texts.size() * lists.size() * 4 * 6);
}

}  // namespace
}  // namespace gw::fwd
