/*
 * Turns a comma-separated health record into a filled model and one line of short text. The record
 * is split, its field count checked and its three numbers parsed before the model is touched, so a
 * refused record leaves both model and packet as they were. A bad time alone does not refuse the
 * record.
 */
#include "http_forwarder/health_packet.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "forwarding/shared_utilities.h"

namespace gw::http {

namespace {

// Empty fields are kept, so positions hold: "a,,b" gives three fields and an empty record gives
// one.
std::vector<std::string> Fields(const std::string& record) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = record.find(',', start);
        // For the last field `comma` is npos; the length is then larger than what is left, and
        // substr cuts it to the end.
        fields.push_back(record.substr(start, comma - start));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// A whole number of the record; false (and a line naming the field) when the
// text is not one. qv_strtoll's -1 for a failure is told apart from a real -1
// by parsing the text itself.
bool WholeNumber(const std::string& text, const char* name, int64_t* value) {
    const int64_t parsed = fwd::qv_strtoll(text.c_str(), 10);
    if (parsed == -1 && text != "-1") {
        printf("Health record: %s '%s' is not a whole number\n", name,
               fwd::ShownText(text).c_str());
        return false;
    }
    *value = parsed;
    return true;
}

}  // namespace

int Health_Create_Packet(HealthDataModel& model, const std::string& record,
                         const std::string& default_time, std::string* packet) {
    const std::vector<std::string> fields = Fields(record);
    if (static_cast<int>(fields.size()) != kHealthRecordFields) {
        printf("Number of Health data fields mismatch[received=%d]\n",
               static_cast<int>(fields.size()));
        return -1;
    }
    int64_t up_time = 0;
    int64_t signal = 0;
    int64_t network = 0;
    // The range tests come before the casts below: 2147483648 fits the 64-bit value but would
    // change when narrowed to 32 bits.
    if (!WholeNumber(fields[3], "up time", &up_time) ||
        !WholeNumber(fields[4], "signal strength", &signal) ||
        !WholeNumber(fields[5], "network status", &network) || signal < INT32_MIN ||
        signal > INT32_MAX || network < INT32_MIN || network > INT32_MAX) {
        return -1;
    }
    model.DeviceId = fields[1];
    std::string time;
    if (fields[2].empty() || fwd::TimeConversion(fields[2], 200, &time) != 0) {
        time = default_time;
    }
    model.TimeStamp = time;
    model.UpTime = up_time;
    model.SignalStrength = static_cast<int32_t>(signal);
    model.NetworkStatus = static_cast<int32_t>(network);
    model.Operator = fields[6];
    // The longest numbers take 20, 11 and 11 characters, 47 with the text between them, so 80 is
    // enough.
    char numbers[80];
    snprintf(numbers, sizeof(numbers), "%" PRId64 ",%d DB,%d", model.UpTime, model.SignalStrength,
             model.NetworkStatus);
    if (packet != nullptr) {
        *packet = model.DeviceId + "," + model.TimeStamp + "," + numbers + "," + model.Operator;
    }
    return 0;
}

}  // namespace gw::http
