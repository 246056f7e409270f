// The poller's key names and the checks it applies to what its readers take
// from a configuration file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/config_checks.h"

namespace gw::meter {

// "<family>_<n>" and "<family>_<n>_<k>": the device files' key names.
std::string Key(const char* family, int n);
std::string Key(const char* family, int n, int k);

// The checks every reader applies (common/config_checks.h).
using gw::ClampCount;
using gw::TextSetting;

}  // namespace gw::meter
