// The gateway's health record in the short text the server side reads:
// "<device>,<dd/mm/yy HH:MM:SS>,<up time>,<signal> DB,<network status>,<operator>".
// The record arrives as eight comma-separated fields, the start and end
// marks around six values.
#pragma once

#include <cstdint>
#include <string>

namespace gw::http {

struct HealthDataModel {
    std::string DeviceId;
    std::string TimeStamp;       // short form (TimeConversion), or the default time
    int64_t UpTime = 0;          // seconds
    int32_t SignalStrength = 0;  // dB
    int32_t NetworkStatus = 0;
    std::string Operator;
};

// The fields a health record holds, its two marks included.
constexpr int kHealthRecordFields = 8;

// Fills `model` from `record` and writes the short text into `packet`.
// A time that is empty or not "day/month/year time" is replaced by
// `default_time` (DefaultTimeInFailCase). -1, with nothing written, when the
// record does not hold exactly eight fields ("Number of Health data fields
// mismatch[received=%d]\n") or the up time, signal or network status is not
// a whole number.
int Health_Create_Packet(HealthDataModel& model, const std::string& record,
                         const std::string& default_time, std::string* packet);

}  // namespace gw::http
