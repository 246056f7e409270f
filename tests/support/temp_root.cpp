/*
 * Builds a scratch copy of the board's file tree and edits settings in its configuration files.
 * The constructor copies the directories under config/ and adds the run-time ones. SetConfigValue
 * and GetConfigValue both split a file into lines and let ParseSettingLine find where the value
 * text starts and ends; the setter replaces only that range, so the rest of each line survives.
 * Parsing is line by line and knows nothing of the group a key stands in.
 */
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/core/files.h"

namespace gwtest {
namespace fs = std::filesystem;

namespace {

// Directories the board has at run time that are not part of config/.
const char* const kBoardDirs[] = {"tmp/Log", "var/lib/logrotate", "sys/class/gpio", "dev",
                                  "etc/logrotate.d"};

// One "Key = value; # comment" line split into its parts. `value_begin` and
// `value_end` delimit the value text inside the line.
struct SettingLine {
    // Becomes true only at the end of a full parse; a rejected line may still carry a key, so
    // callers must test this first.
    bool ok = false;
    std::string key;
    size_t value_begin = 0;
    size_t value_end = 0;
};

bool IsKeyChar(char c) {
    // The cast matters because isalnum is undefined for negative values, which a plain char holds
    // for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '*' ||
           c == '.';
}

// Scans left to right: key, separator, value, end of value. For "  Port = 1502; # x" the key is
// "Port", value_begin is 9 and value_end is 13, the index of the ';'.
SettingLine ParseSettingLine(const std::string& line) {
    SettingLine s;
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos)
        return s;
    const size_t key_begin = i;
    while (i < line.size() && IsKeyChar(line[i]))
        ++i;
    // Comment lines and lone braces end here, as their first character cannot belong to a key.
    if (i == key_begin)
        return s;
    s.key = line.substr(key_begin, i - key_begin);
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos || (line[i] != '=' && line[i] != ':'))
        return s;
    i = line.find_first_not_of(" \t", i + 1);
    // Nothing after the separator is a valid empty value: begin and end both become the line's
    // length.
    if (i == std::string::npos)
        i = line.size();
    s.value_begin = i;
    // The value ends at ';', '#' or "//" outside a quoted string.
    bool quoted = false;
    size_t end = line.size();
    for (size_t j = i; j < line.size(); ++j) {
        const char c = line[j];
        if (quoted) {
            if (c == '\\') {
                // Skips the escaped character, so \" inside a string does not close it.
                ++j;
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ';' || c == '#' ||
                   (c == '/' && j + 1 < line.size() && line[j + 1] == '/')) {
            end = j;
            break;
        }
    }
    // Stopping at i keeps the end from falling before the beginning. A trimmed '\r' stays in the
    // line's tail, so CRLF endings survive an edit.
    while (end > i && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r'))
        --end;
    // A group or list that opens here and closes on a later line is not a
    // one-line value.
    const std::string value = line.substr(i, end - i);
    // "Net = {" is rejected here, while "(1, 2)" passes because it closes on the same line.
    if (!value.empty() && (value[0] == '{' || value[0] == '(') &&
        value.find_first_of("})") == std::string::npos)
        return s;
    s.value_end = end;
    s.ok = true;
    return s;
}

// A final newline yields no extra empty line: "a\n\nb\n" gives "a", "" and "b", which the setter
// joins back to the same text.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

}  // namespace

TempRoot::TempRoot(bool copy_config) {
    const std::string& dir = tree_.Dir();
    if (dir.empty()) {
        ADD_FAILURE() << "cannot make a scratch root under /tmp: " << std::strerror(errno);
        return;
    }
    std::error_code ec;
    if (copy_config) {
        const fs::path config = fs::path(GW_SOURCE_DIR) / "config";
        if (fs::is_directory(config, ec)) {
            // Only directories: config/ mirrors the board's / (root/, velm/,
            // etc/, bin/); files at its top are the build's own.
            for (const auto& entry : fs::directory_iterator(config, ec)) {
                if (!entry.is_directory())
                    continue;
                // Symbolic links are copied as links, so one pointing to an absolute board path is
                // not followed on this machine.
                fs::copy(entry.path(), fs::path(dir) / entry.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
                if (ec)
                    ADD_FAILURE() << "copying " << entry.path() << ": " << ec.message();
            }
        }
    }
    for (const char* d : kBoardDirs) {
        if (!tree_.MakeDirs(d))
            ADD_FAILURE() << "mkdir " << dir << "/" << d;
    }
    // World-writable with the sticky bit, as /tmp usually is.
    fs::permissions(dir + "/tmp", fs::perms(01777), ec);
}

TempRoot::~TempRoot() = default;

std::optional<std::string> TempRoot::Read(const std::string& board_path) const {
    return ReadFileText(Path(board_path));
}

int TempRoot::SetConfigValue(const std::string& board_path, const std::string& key,
                             const std::string& value, bool add_if_missing) const {
    const auto text = Read(board_path);
    if (!text)
        return 0;
    std::vector<std::string> lines = SplitLines(*text);
    int changed = 0;
    for (auto& line : lines) {
        const SettingLine s = ParseSettingLine(line);
        if (!s.ok || s.key != key)
            continue;
        // With "1502" as the new value, "Port = 502; # tcp" becomes "Port = 1502; # tcp".
        line = line.substr(0, s.value_begin) + value + line.substr(s.value_end);
        ++changed;
    }
    if (changed == 0 && add_if_missing) {
        lines.push_back(key + " = " + value + ";");
        changed = 1;
    }
    // Without a change the file is not rewritten at all.
    if (changed == 0)
        return 0;
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    // Keep the file's mode.
    std::error_code ec;
    const auto perms = fs::status(Path(board_path), ec).permissions();
    return Write(board_path, out, static_cast<unsigned>(perms)) ? changed : 0;
}

std::optional<std::string> TempRoot::GetConfigValue(const std::string& board_path,
                                                    const std::string& key) const {
    const auto text = Read(board_path);
    if (!text)
        return std::nullopt;
    // The first match wins. A key with an empty value returns an empty string, which differs from
    // the nullopt for a missing key.
    for (const auto& line : SplitLines(*text)) {
        const SettingLine s = ParseSettingLine(line);
        if (s.ok && s.key == key)
            return line.substr(s.value_begin, s.value_end - s.value_begin);
    }
    return std::nullopt;
}

}  // namespace gwtest
