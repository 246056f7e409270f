/*
 * Turns one meter reading into a comma-separated text line and publishes it. PackDataToSend has
 * BuildMeterRecord format the line, prints it, and passes it to io.publish with the topic
 * RecordTopic picks. The request's record type decides both that topic and whether the alarm and
 * event masks are real or 0.
 */
#include "meter_poller/meter_record.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace gw::meter {

namespace {

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Reading a va_list uses it up, so the measuring pass works on a copy and leaves args intact
    // for the real write.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        const size_t at = out.size();
        // The extra character makes room for the terminating null that vsnprintf writes; the
        // second resize drops it. With 5 characters present and n = 3, the string grows to 9 and
        // ends at 8.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, args);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(args);
}

}  // namespace

std::string BuildMeterRecord(const SendParams& params, const MeterRequest& request,
                             const std::string& register_field, const std::string& time_stamp) {
    const FixedPacketConfig& fp = params.FixedPacketConfig;
    const MeterConfig& meter = params.RS485PortConfig[request.line - 1].Meters[request.meter - 1];
    // Every piece goes straight into the record, so no id or name is cut
    // before its closing quote.
    std::string record;
    Append(record, "%d", request.meter);
    if (fp.DeviceIDEnable == 1)
        Append(record, ",\"%s\"", fp.DeviceID.c_str());
    Append(record, ",%d,", static_cast<int>(request.record_type));
    Append(record, "%d,%d,%d,", request.req_id, request.line, meter.MeterID);
    Append(record, "\"%s\",", meter.i8_Model.c_str());
    Append(record, "%d,%d,\"%s\",", meter.EnergyMeterType, meter.SlaveID,
           meter.i8_ModbusCommIP.c_str());
    // Added unquoted and as it stands, so the caller must supply its quotes and its closing comma;
    // the time stamp follows directly.
    record += register_field;
    Append(record, "\"%s\",", time_stamp.c_str());
    // Masks are those of an alarm data request; other records report none, so
    // no meter carries another meter's alarms.
    const bool alarm = request.record_type == kRecordAlarm;
    Append(record, "%" PRId32 ",%" PRId32 ",", alarm ? request.alarm_status : 0,
           alarm ? request.event_status : 0);
    Append(record, "\"%s\",\"%s\",", "00", "00:00:00");
    return record;
}

const std::string& RecordTopic(const SendParams& params, int32_t record_type) {
    const MqttTopics& t = params.MqttTopics;
    switch (record_type) {
        case kRecordInternal:
            return t.i8_PellmarPubTopics[1];
        case kRecordAlarm:
            return t.i8_PellmarPubTopics[3];
        // Type 0 and any unknown type share the first topic.
        default:
            return t.i8_PellmarPubTopics[0];
    }
}

void PackDataToSend(PollerIo& io, const MeterRequest& request, const std::string& register_field,
                    const std::string& time_stamp) {
    std::printf("In PackDataToSend alarm flag: %d\n", request.record_type == kRecordAlarm ? 1 : 0);
    const std::string record = BuildMeterRecord(io.params, request, register_field, time_stamp);
    std::printf(
        "\n\n**********************************\nPrepared Data To Send = "
        "%s\n**********************************\n",
        record.c_str());
    io.publish(RecordTopic(io.params, request.record_type), record);
}

}  // namespace gw::meter
