// The reply of the I/O services to a per-input request (DIRequestReply):
//   "<","<source id>","REQ<request id>","<input name>","<status>","<time>",">"
// every field in double quotes, no terminating NUL. The digital I/O service
// and the temperature service send it.
#pragma once

#include <string>

namespace gw::records {

std::string BuildRequestReply(const std::string& source_id, const std::string& input_type,
                              const std::string& input_name, const std::string& status,
                              const std::string& time_stamp);

}  // namespace gw::records
