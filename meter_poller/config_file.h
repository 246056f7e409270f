// A libconfig file opened for reading, owned for the life of one reader.
#pragma once

#include <libconfig.h>

#include <cstdint>
#include <string>

namespace gw::meter {

class ConfigFile {
  public:
    ConfigFile();
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Reads and parses `path`. On failure prints "%s:%d - %s\n" (file, line,
    // libconfig's text) on standard error, naming `path` itself when libconfig
    // names no file (a file that cannot be opened), and returns false.
    bool Open(const std::string& path);

    // An integer setting; false when missing or not an integer.
    bool Int(const std::string& key, int32_t& value) const;
    // A string setting; false when missing or not a string. A text longer than
    // `max_chars` is cut to it with a printed warning (the board's fields hold
    // width - 1 characters).
    bool String(const std::string& key, std::string& value, size_t max_chars) const;

  private:
    config_t cfg_;
};

// "<family>_<n>" and "<family>_<n>_<k>": the device files' key names.
std::string Key(const char* family, int n);
std::string Key(const char* family, int n, int k);

// Clamps a count read from configuration into 0..max, printing a warning
// naming the key when it had to.
int32_t ClampCount(const char* key, int32_t value, int32_t max);

}  // namespace gw::meter
