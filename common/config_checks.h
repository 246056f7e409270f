// Checks that the daemons' configuration readers apply to what they take from
// a file, each with its printed warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/config_reader.h"

namespace gw {

// The text setting `key` cut to `max_chars` (the board's fields hold width - 1
// characters), with a printed warning when it had to be cut. False when
// missing or not a text.
bool TextSetting(const ConfigReader& file, const std::string& key, std::string& value,
                 size_t max_chars);

// Clamps a count read from configuration into 0..max, printing a warning
// naming the key when it had to.
int32_t ClampCount(const char* key, int32_t value, int32_t max);

}  // namespace gw
