#include "common/config_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/root_path.h"
#include "common/unique_handle.h"

namespace gw {

namespace {

// The whole file; false when it cannot be opened or read (a directory opens
// but does not read).
bool ReadWholeFile(const std::string& path, std::string* text) {
    const UniqueFile f(fopen(path.c_str(), "r"));
    if (!f)
        return false;
    char buf[4096];
    size_t got = 0;
    while ((got = fread(buf, 1, sizeof buf, f.get())) > 0)
        text->append(buf, got);
    return ferror(f.get()) == 0;
}

// A plain decimal integer literal (sign and digits) beyond 32 bits.
bool IsWideDecimal(const std::string& token) {
    size_t digits = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (digits == token.size())
        return false;
    for (size_t i = digits; i < token.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(token[i])))
            return false;
    }
    errno = 0;
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    return errno == ERANGE || value < INT32_MIN || value > INT32_MAX;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '*';
}

// libconfig 1.5 (the version the tree builds against) keeps a decimal integer
// beyond 32 bits as a 32-bit integer: wrapped where `long` has 64 bits,
// saturated where it has 32 (the board). Such a literal gets libconfig's
// 64-bit mark ("L") before parsing, so that Int finds it out of range on every
// processor. Texts and comments are passed over; inside an array ([...], one
// type for all elements) the literal is left alone, as the mark would make the
// file fail to parse.
std::string MarkWideIntegers(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    const size_t n = text.size();
    int array_depth = 0;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        size_t end = i + 1;
        if (c == '"') {
            while (end < n && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            end = end < n ? end + 1 : n;
        } else if (c == '#' || text.compare(i, 2, "//") == 0) {
            end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
        } else if (text.compare(i, 2, "/*") == 0) {
            end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '*') {
            while (end < n && IsNameChar(text[end]))
                ++end;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+' || c == '.') && i + 1 < n &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A number: digits, letters (hex digits, "L", an exponent), dots,
            // and the sign of an exponent.
            while (end < n &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                    ((text[end] == '-' || text[end] == '+') &&
                     (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                ++end;
            out.append(text, i, end - i);
            if (array_depth == 0 && IsWideDecimal(text.substr(i, end - i)))
                out += 'L';
            i = end;
            continue;
        } else if (c == '[') {
            ++array_depth;
        } else if (c == ']' && array_depth > 0) {
            --array_depth;
        }
        end = end < n ? end : n;
        out.append(text, i, end - i);
        i = end;
    }
    return out;
}

}  // namespace

ConfigReader::ConfigReader() {
    config_init(&cfg_);
}

ConfigReader::~ConfigReader() {
    config_destroy(&cfg_);
}

void ConfigReader::Clear() {
    config_destroy(&cfg_);
    config_init(&cfg_);
}

bool ConfigReader::NotFound(const std::string& key) const {
    if (loaded_ && std::find(missing_.begin(), missing_.end(), key) == missing_.end())
        missing_.push_back(key);
    return false;
}

bool ConfigReader::Load(const std::string& path) {
    path_ = path;
    loaded_ = false;
    missing_.clear();
    Clear();
    const std::string real = RootPath(path);
    std::string text;
    if (!ReadWholeFile(real, &text)) {
        // A refused path is named as it was given (RootPath() said why).
        fprintf(stderr, "%s:%d - %s\n", real.empty() ? path.c_str() : real.c_str(), 0,
                "file I/O error");
        return false;
    }
    if (config_read_string(&cfg_, MarkWideIntegers(text).c_str()) != CONFIG_TRUE) {
        // libconfig names a file only for an error in a file it included.
        const char* file = config_error_file(&cfg_);
        const char* error = config_error_text(&cfg_);
        fprintf(stderr, "%s:%d - %s\n", file != nullptr ? file : real.c_str(),
                config_error_line(&cfg_), error != nullptr ? error : "parse error");
        // libconfig keeps what it parsed before the error: none of it is used.
        Clear();
        return false;
    }
    loaded_ = true;
    return true;
}

bool ConfigReader::Int(const std::string& key, int32_t* value) const {
    const config_setting_t* setting = config_lookup(&cfg_, key.c_str());
    if (setting == nullptr)
        return NotFound(key);
    switch (config_setting_type(setting)) {
        case CONFIG_TYPE_INT:
            *value = config_setting_get_int(setting);
            return true;
        case CONFIG_TYPE_INT64: {
            const long long wide = config_setting_get_int64(setting);
            if (wide < INT32_MIN || wide > INT32_MAX)
                return NotFound(key);
            *value = static_cast<int32_t>(wide);
            return true;
        }
        default:
            return NotFound(key);
    }
}

bool ConfigReader::String(const std::string& key, std::string* value, size_t max_chars,
                          bool* cut) const {
    const config_setting_t* setting = config_lookup(&cfg_, key.c_str());
    if (setting == nullptr || config_setting_type(setting) != CONFIG_TYPE_STRING)
        return NotFound(key);
    const char* text = config_setting_get_string(setting);
    *value = text != nullptr ? text : "";
    const bool too_long = value->size() > max_chars;
    if (too_long)
        value->resize(max_chars);
    if (cut != nullptr)
        *cut = too_long;
    return true;
}

bool ConfigReader::Bool(const std::string& key, bool* value) const {
    const config_setting_t* setting = config_lookup(&cfg_, key.c_str());
    if (setting == nullptr || config_setting_type(setting) != CONFIG_TYPE_BOOL)
        return NotFound(key);
    *value = config_setting_get_bool(setting) != 0;
    return true;
}

bool ConfigReader::Real(const std::string& key, double* value, bool integers) const {
    const config_setting_t* setting = config_lookup(&cfg_, key.c_str());
    if (setting == nullptr)
        return NotFound(key);
    switch (config_setting_type(setting)) {
        case CONFIG_TYPE_FLOAT:
            *value = config_setting_get_float(setting);
            return true;
        case CONFIG_TYPE_INT:
        case CONFIG_TYPE_INT64:
            if (!integers)
                return NotFound(key);
            *value = static_cast<double>(config_setting_get_int64(setting));
            return true;
        default:
            return NotFound(key);
    }
}

}  // namespace gw
