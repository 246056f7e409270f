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

// The command processor sends both of its RS485 requests on either request
// topic; they are told apart by their form, the number of fields between the
// start mark and the end mark: a read request "<,12,reqid,line,meterid,>"
// has four, a write request "<,reqid,line,slave,fc,start,count,v1...>" seven
// or more.
size_t RequestFieldCount(const std::string& payload);
bool IsReadRequestForm(const std::string& payload);
bool IsWriteRequestForm(const std::string& payload);

}  // namespace gw::meter
