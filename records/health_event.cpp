/*
 * Joins one event into a single text; std::to_string promotes the uint8_t fields, so they print as
 * digits.
 */
#include "records/health_event.h"

namespace gw::records {

std::string PackHealthEventData(const HealthEventPubData& event) {
    return "\"<\"," + std::to_string(event.ui8_Kind) + "," + std::to_string(event.i32_Code) + "," +
           std::to_string(event.ui8_State) + ",\"" + event.i8_TimeStamp + "\",\">\"";
}

}  // namespace gw::records
