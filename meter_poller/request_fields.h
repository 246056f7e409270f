// Splitting request texts into fields, as every request of the poller is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::meter {

// Splits at every ",", keeping empty fields.
std::vector<std::string> SplitFields(const std::string& text);

// A field read from its leading decimal digits (after blanks and a sign), as
// a 32-bit number saturating at its limits; a missing or non-numeric field
// reads 0.
int32_t FieldInt(const std::vector<std::string>& fields, size_t index);

}  // namespace gw::meter
