/*
 * Builds a reply by wrapping each field, marks included, in double quotes and joining them with
 * commas.
 */
#include "records/request_reply.h"

namespace gw::records {

namespace {

// Empty text still yields a pair of quotes, so the later fields keep their positions.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string BuildRequestReply(const std::string& source_id, const std::string& input_type,
                              const std::string& input_name, const std::string& status,
                              const std::string& time_stamp) {
    return Quoted("<") + "," + Quoted(source_id) + "," + Quoted(input_type) + "," +
           Quoted(input_name) + "," + Quoted(status) + "," + Quoted(time_stamp) + "," + Quoted(">");
}

}  // namespace gw::records
