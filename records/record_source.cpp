/*
 * Maps source indices to fixed names, with GetDataSourceName leaning on SourceName so that each
 * spelling stands in one place.
 */
#include "records/record_source.h"

namespace gw::records {

const char* SourceName(Source source) {
    switch (source) {
        case kAIO:
            return "AIO";
        case kDIO:
            return "DIO";
        case kTemperature:
            return "TEMPERATURE";
        case kRS485:
            return "RS485";
        case kRS232:
            return "RS232";
        case kSNMP:
            return "SNMP";
    }
    return "";
}

const char* GetDataSourceName(int index) {
    switch (index) {
        case kAIO:
        case kDIO:
        case kTemperature:
            return SourceName(static_cast<Source>(index));
        // Line sources and out-of-range indices both end here, so a caller must test for nullptr
        // before using the name.
        default:
            return nullptr;
    }
}

}  // namespace gw::records
