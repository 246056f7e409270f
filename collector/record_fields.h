// The values of a row the collector stores: a record split at the commas
// outside double quotes, a field between double quotes one text value, a bare
// field one number (records/record_values.h; each source's form is
// records/source_record.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_values.h"

// Field `n` (counted from 1) of `fields`, or an empty text when absent.
std::string FieldAt(const std::vector<std::string>& fields, size_t n);

// A numeric field read from its start: leading blanks and a sign allowed,
// reading stops at the first other character; no digits read 0. Values beyond
// the 32-bit range are clamped. (The records are read by their sources'
// forms, records/source_record.h; this lenient reading is kept for the
// acknowledgement checks of the fuzz targets.)
int32_t FieldToInt(const std::string& field);

// The values of a row (records/record_values.h).
using DbValue = gw::records::RecordValue;
using gw::records::ParseBareNumber;
using gw::records::SplitRecordValues;
