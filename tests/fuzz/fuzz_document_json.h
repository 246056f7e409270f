// A strict JSON text check for the document target: one value (RFC 8259),
// optional white space around it, strings of valid UTF-8 without raw control
// characters, nothing after the value. Returns the offset of the first fault,
// or std::string::npos when the text is JSON.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>

namespace gwfuzz {

// Recursive descent over one text with a single cursor, i_. Each reader returns true with i_ just
// past what it matched, or false with i_ at or near the fault. A false return passes straight up
// through Value and Members to FirstFault, which reports i_ as the offset. Nothing backtracks
// after a failure, so an object serves for one pass only.
class JsonCheck {
  public:
    explicit JsonCheck(const std::string& text) : t_(text) {}

    size_t FirstFault() {
        Space();
        if (!Value()) {
            return i_;
        }
        Space();
        // Text left after the value is a fault too: "1 2" stops with i_ at 2. Empty text fails in
        // Value at offset 0.
        return i_ == t_.size() ? std::string::npos : i_;
    }

  private:
    bool At(char c) const { return i_ < t_.size() && t_[i_] == c; }
    bool Eat(char c) {
        if (!At(c)) {
            return false;
        }
        ++i_;
        return true;
    }
    void Space() {
        while (At(' ') || At('\t') || At('\n') || At('\r')) {
            ++i_;
        }
    }
    bool Literal(const char* word) {
        const std::string w(word);
        if (t_.compare(i_, w.size(), w) != 0) {
            return false;
        }
        i_ += w.size();
        return true;
    }
    bool Digits() {
        const size_t start = i_;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
            ++i_;
        }
        return i_ > start;
    }
    bool Number() {
        Eat('-');
        // A leading zero ends the integer part. For "01" Number succeeds after the "0", and the
        // caller then refuses the "1" as neither a separator nor the end.
        if (Eat('0')) {
        } else if (!Digits()) {
            return false;
        }
        if (Eat('.') && !Digits()) {
            return false;
        }
        if (At('e') || At('E')) {
            ++i_;
            if (!Eat('+')) {
                Eat('-');
            }
            return Digits();
        }
        return true;
    }
    bool Utf8() {
        const unsigned char c = static_cast<unsigned char>(t_[i_]);
        size_t more;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i_;
            return true;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i_ + more, so that index must lie inside the text
        // before the loop reads it.
        if (i_ + more >= t_.size()) {
            return false;
        }
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char n = static_cast<unsigned char>(t_[i_ + k]);
            if ((n & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (n & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. E2 82 AC gives 2,
        // then 130, then 0x20AC, which passes. Surrogates and codes above 0x10FFFF are refused as
        // well.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i_ += more + 1;
        return true;
    }
    bool String() {
        if (!Eat('"')) {
            return false;
        }
        while (i_ < t_.size()) {
            const unsigned char c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                ++i_;
                if (i_ >= t_.size()) {
                    return false;
                }
                const char e = t_[i_++];
                if (e == 'u') {
                    // Only four hex digits are required; surrogate escapes are not checked for
                    // pairing.
                    for (int k = 0; k < 4; ++k, ++i_) {
                        if (i_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_]))) {
                            return false;
                        }
                    }
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    // Steps back so that the reported offset is the refused escape character, not
                    // the one after it.
                    --i_;
                    return false;
                }
                continue;
            }
            if (!Utf8()) {
                return false;
            }
        }
        return false;
    }
    bool Value() {
        // Bounds the recursion. Scalars count as a level, so a number inside 63 arrays passes and
        // one inside 64 is refused. The early return leaves depth_ raised, which is harmless
        // because the failure ends the pass.
        if (++depth_ > 64) {
            return false;
        }
        bool ok;
        if (At('{')) {
            ok = Members('}', true);
        } else if (At('[')) {
            ok = Members(']', false);
        } else if (At('"')) {
            ok = String();
        } else if (At('t')) {
            ok = Literal("true");
        } else if (At('f')) {
            ok = Literal("false");
        } else if (At('n')) {
            ok = Literal("null");
        } else {
            ok = Number();
        }
        --depth_;
        return ok;
    }
    bool Members(char close, bool object) {
        // Value has already seen the opening bracket, so it is skipped unchecked.
        ++i_;
        Space();
        if (Eat(close)) {
            return true;
        }
        for (;;) {
            if (object) {
                if (!String()) {
                    return false;
                }
                Space();
                if (!Eat(':')) {
                    return false;
                }
                Space();
            }
            if (!Value()) {
                return false;
            }
            Space();
            if (Eat(close)) {
                return true;
            }
            if (!Eat(',')) {
                return false;
            }
            // After a comma the loop demands another member, so "[1,]" fails at the bracket,
            // offset 3.
            Space();
        }
    }

    // Held by reference: the text must outlive the check.
    const std::string& t_;
    size_t i_ = 0;
    int depth_ = 0;
};

inline size_t JsonFault(const std::string& text) {
    return JsonCheck(text).FirstFault();
}

}  // namespace gwfuzz
