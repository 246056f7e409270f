// Lookups of one setting of a configuration file with the lines the record
// collector and the request scheduler (which reads the collector's files)
// print for each: "value at setting in ..." for a value found, "No '%s'
// setting in %s file\n" for a key missing (also from a file that could not be
// read), and a line for a text cut to its field. `line_prefix` goes before
// each line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/config_reader.h"

// Stores a found integer in *out; a missing key leaves *out unchanged.
bool IntSetting(const gw::ConfigReader& f, const char* key, int32_t* out,
                const char* line_prefix = "");
// Stores a found text, cut to `max_len` characters, in *out; a missing key
// leaves *out unchanged.
bool StringSetting(const gw::ConfigReader& f, const char* key, std::string* out, size_t max_len,
                   const char* line_prefix = "");
