// The two request forms of the energy meter request topics told apart by
// their number of fields (the numbers are read by records/request_text.h, the
// write request by records/meter_request.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::meter {

// The command processor sends both of its RS485 requests on either request
// topic; they are told apart by their form, the number of fields between the
// start mark and the end mark: a read request "<,12,reqid,line,meterid,>"
// has four, a write request "<,reqid,line,slave,fc,start,count,v1...>" seven
// or more.
size_t RequestFieldCount(const std::string& payload);
bool IsReadRequestForm(const std::string& payload);
bool IsWriteRequestForm(const std::string& payload);

}  // namespace gw::meter
