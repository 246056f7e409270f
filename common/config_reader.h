// One libconfig file opened for reading a daemon's settings, owned for the
// life of one reader.
//
// The reader prints one line of its own: when the file cannot be read or
// parsed, "%s:%d - %s\n" on standard error (file, line, libconfig's text).
// Everything else about a setting (its value, its absence, a text that was
// cut) each daemon prints itself, in its own words, where it reads the key.
//
// Lookups are strict: an integer is found only when it is written as an
// integer that fits 32 bits, and a text only when it is written in quotes. A
// value of another kind counts as missing and leaves the caller's field as it
// was, so a typing error in a file shows up as a missing key, never as a
// converted or wrapped number.
#pragma once

#include <libconfig.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

class ConfigReader {
  public:
    // The `max_chars` of String that keeps a text whole.
    static constexpr size_t kWhole = std::string::npos;

    ConfigReader();
    ~ConfigReader();
    ConfigReader(const ConfigReader&) = delete;
    ConfigReader& operator=(const ConfigReader&) = delete;

    // Reads and parses the file at RootPath(path): `path` is a board path,
    // and a path already below the root is taken as it is. False after the
    // parse-failure line; a file that cannot be read is named by the path
    // that was opened, with line 0 and "file I/O error". Every lookup of a
    // reader whose file was not loaded finds nothing.
    bool Load(const std::string& path);
    bool Loaded() const { return loaded_; }
    // The path as given to Load (what the daemons name in their own lines).
    const std::string& Path() const { return path_; }
    // The keys looked up in the loaded file and not found (missing or of
    // another kind), each once, in the order first looked up; empty while no
    // file is loaded (then the whole file is what is missing).
    const std::vector<std::string>& MissingKeys() const { return missing_; }

    // The integer setting `key`. False when missing, written in quotes, as a
    // real number or a boolean, or outside -2147483648 .. 2147483647.
    bool Int(const std::string& key, int32_t* value) const;
    // The text setting `key`, cut to its first `max_chars` characters; `cut`
    // (when given) tells whether it was, so that the caller can say so in its
    // own words. False when missing or not a text.
    bool String(const std::string& key, std::string* value, size_t max_chars = kWhole,
                bool* cut = nullptr) const;
    // The boolean setting `key` (true / false). False when missing or not a
    // boolean.
    bool Bool(const std::string& key, bool* value) const;
    // The real setting `key` (an 8-byte real). With `integers`, an integer
    // setting counts as well (the readers that switch libconfig's automatic
    // type conversion on). False when missing or of another kind.
    bool Real(const std::string& key, double* value, bool integers = false) const;

  private:
    // Drops every setting (a fresh, empty configuration).
    void Clear();
    // Returns false after noting `key` as missing.
    bool NotFound(const std::string& key) const;

    config_t cfg_;
    bool loaded_ = false;
    std::string path_;
    mutable std::vector<std::string> missing_;
};

}  // namespace gw
