// The meter data record: one comma-separated line per meter and request.
#pragma once

#include <string>

#include "meter_poller/block_reads.h"

namespace gw::meter {

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr int32_t kDeviceIDEnableRange[] = {0, 1, 2};
constexpr int32_t kMultiblockEnableRange[] = {0, 1, 2};
constexpr int32_t kRecordTypeRange[] = {kRecordMulti, kRecordInternal, kRecordAlarm};

// Builds the record (22 fields, 21 without the device id, trailing comma; a
// block separator or failure text of `","` cuts the register data into
// further quoted fields).
// Type 0 and 1 records carry masks 0; type 2 records the request's masks.
std::string BuildMeterRecord(const SendParams& params, const MeterRequest& request,
                             const std::string& register_field, const std::string& time_stamp);

// The topic of a record type: PellmarPubTopic1, 2 or 4.
const std::string& RecordTopic(const SendParams& params, int32_t record_type);

// Builds, prints and publishes the record once.
void PackDataToSend(PollerIo& io, const MeterRequest& request, const std::string& register_field,
                    const std::string& time_stamp);

}  // namespace gw::meter
