/*
 * Copies text byte by byte, escaping whatever is not printable ASCII.
 */
#include "common/visible_text.h"

#include <cstdio>

namespace gw {

std::string VisibleText(const std::string& text, size_t max_chars) {
    std::string out;
    const size_t shown = text.size() > max_chars ? max_chars : text.size();
    out.reserve(shown);
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, 'x', two digits and the NUL: byte 0x0A becomes \x0A, so one
            // input byte may yield four characters.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (shown < text.size()) {
        out += "...";
    }
    return out;
}

}  // namespace gw
