// A libconfig file opened for reading settings at its top level.
//
// Integer settings are read without libconfig's automatic conversion: a value
// written as a string or a float counts as missing, as the board's files are
// read.
#pragma once

#include <libconfig.h>

#include <string>

namespace gw::fwd {

class ConfigFile {
  public:
    ConfigFile() { config_init(&config_); }
    ~ConfigFile() { config_destroy(&config_); }
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Reads and parses `path`. On failure prints "%s:%d - %s\n" (file, line,
    // libconfig's text) on standard error and returns false.
    bool Load(const std::string& path);

    // The integer setting `key`; false when missing or not an integer.
    bool Int(const std::string& key, int* value) const;
    // The string setting `key`; false when missing or not a string.
    bool String(const std::string& key, std::string* value) const;

  private:
    config_t config_;
};

}  // namespace gw::fwd
