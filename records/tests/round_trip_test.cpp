// Every reader against its writers: each message below is written by its
// writer's own function over the ranges its writers' settings, commands and
// counters allow (the tables beside each writer), and its reader must give
// back every field, or refuse exactly where a row says why. A new setting
// or a wider field belongs in the writer's table, and so lands here.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "records/control_data.h"
#include "records/io_events.h"
#include "records/request_text.h"
#include "records/send_status.h"

namespace gw::records {
namespace {

// Rows over ranges: every field at its low end, every field at its high end,
// and each field alone at its high end.
std::vector<std::vector<int64_t>> EndRows(const std::vector<WriterRange>& ranges) {
    std::vector<int64_t> low;
    std::vector<int64_t> high;
    for (const WriterRange& r : ranges) {
        low.push_back(r.lo);
        high.push_back(r.hi);
    }
    std::vector<std::vector<int64_t>> rows = {low, high};
    for (size_t i = 0; i < ranges.size(); ++i) {
        rows.push_back(low);
        rows.back()[i] = ranges[i].hi;
    }
    return rows;
}

TEST(RoundTrip, RequestTextOfEveryWriterAtTheEndsOfEveryField) {
    size_t rows = 0;
    for (const RequestTextForm& form : kRequestTextForms) {
        const std::vector<WriterRange> ranges(form.numbers, form.numbers + form.count);
        for (const std::vector<int64_t>& row : EndRows(ranges)) {
            const std::string text = WriteRequestText(row);
            SCOPED_TRACE(std::string(form.name) + ": " + text);
            // The readers take as many numbers as the form has (the I/O
            // services 2 or 3, the pollers 3 or 4), and no reader more.
            for (size_t max : {form.count, size_t{16}}) {
                const RequestText read = ReadRequestText(text, max);
                ASSERT_EQ(read.numbers.size(), row.size());
                for (size_t i = 0; i < row.size(); ++i) {
                    EXPECT_EQ(read.numbers[i], row[i]) << "field " << i + 1;
                }
                EXPECT_TRUE(read.closed);
            }
            // The digital service takes ControlData (the DO command) and
            // IORequests on one topic: no IORequest reads as a control.
            if (std::string(form.name) == "IORequest") {
                EXPECT_FALSE(ReadControlData(text));
            }
            // Published without a NUL; a reader given one stops there.
            EXPECT_EQ(text.find('\0'), std::string::npos);
            EXPECT_EQ(RequestNumbers(text + std::string(1, '\0') + "9,>", 16).size(), row.size());
            ++rows;
        }
    }
    EXPECT_GE(rows, std::size(kRequestTextForms) * 3);
}

// The analog values a SETAO command can carry into ControlData (and the
// analog service into an AI event): zero both ways, two decimals rounded,
// the float's extremes, and beyond a float.
const float kFloatValues[] = {0.0f,     -0.0f,   12.5f,         0.004f,    -0.005f,
                              99.99f,   88.88f,  10000.0f,      8888.888f, FLT_MAX,
                              -FLT_MAX, FLT_MIN, -FLT_TRUE_MIN, HUGE_VALF, -HUGE_VALF};

// What a reader must give back for a float written with "%.2f".
float AsWritten(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return std::strtof(text, nullptr);
}

TEST(RoundTrip, ControlDataOfEveryCommandAtTheEndsOfEveryField) {
    const ControlDataWriter& w = kControlDataWriter;
    size_t longest = 0;
    for (int32_t io_type : w.io_types) {
        for (const std::vector<int64_t>& row : EndRows({w.number, w.digital_value, w.request_id})) {
            std::vector<float> analog = {0.0f};
            if (io_type != kControlDigitalOutput) {
                analog.assign(std::begin(kFloatValues), std::end(kFloatValues));
            }
            for (float value : analog) {
                ControlData control;
                control.io_type = io_type;
                control.number = static_cast<int32_t>(row[0]);
                control.digital_value = static_cast<int32_t>(row[1]);
                control.request_id = static_cast<int32_t>(row[2]);
                control.analog_value = value;
                const std::string message = WriteControlData(control);
                SCOPED_TRACE(message);
                ASSERT_EQ(message.back(), '\0');  // sent with its NUL
                longest = std::max(longest, message.size() - 1);
                const std::optional<ControlData> read = ReadControlData(message);
                ASSERT_TRUE(read);
                EXPECT_EQ(read->io_type, io_type);
                EXPECT_EQ(read->number, control.number);
                EXPECT_EQ(read->request_id, control.request_id);
                if (io_type == kControlDigitalOutput) {
                    EXPECT_EQ(read->digital_value, control.digital_value);
                } else {
                    EXPECT_EQ(read->analog_value, AsWritten(value));
                    EXPECT_EQ(std::signbit(read->analog_value), std::signbit(AsWritten(value)));
                }
            }
        }
    }
    // The analog service copies at most kMaxControlDataChars characters.
    EXPECT_LE(longest, kMaxControlDataChars);
    EXPECT_GE(longest, 60u);  // the table did reach -FLT_MAX and the 32-bit ends

    // Kept stricter: SETAO-n-nan writes "nan", which the reader refuses; no
    // output is set to "not a number".
    ControlData nan_control;
    nan_control.io_type = 4;
    nan_control.analog_value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ReadControlData(WriteControlData(nan_control)));
    nan_control.analog_value = -nan_control.analog_value;
    EXPECT_FALSE(ReadControlData(WriteControlData(nan_control)));
}

// DeviceIDs a configuration can give the digital service (DeviceIDEnable 0
// gives the empty one): commas, double quotes, the marks, the longest.
std::vector<std::string> SourceIds() {
    std::string longest;
    while (longest.size() < 99) {
        longest += "a,\"b\",";
    }
    longest.resize(99);
    return {"",    "GW01", "K718",    "GW,01", ",",     ",,",
            "\"",  "\"\"", "a\",\"b", "\"<\"", "\">\"", "\"<\",\"x\",\"DI\"",
            " x ", "DI",   longest};
}

TEST(RoundTrip, InputEventsOfEveryServiceOverItsSettings) {
    const std::string time = "17/12/2026 10:00:01";
    size_t rows = 0;
    for (const IoEventWriter& w : kIoEventWriters) {
        std::vector<std::string> values;
        if (w.states != nullptr) {
            for (const char* s = w.states; *s != '\0'; ++s) {
                values.emplace_back(1, *s);
            }
        } else {
            for (float v : kFloatValues) {
                values.push_back(AnalogEventValue(v));
            }
        }
        for (const std::string& source : SourceIds()) {
            if (source.size() > w.source_id_max) {
                continue;
            }
            for (int64_t input : {w.input.lo, w.input.hi}) {
                for (const std::string& value : values) {
                    IoEvent event;
                    event.kind = w.kind;
                    event.source_id = source;
                    event.number = static_cast<uint32_t>(input);
                    event.value = value;
                    event.time_stamp = time;
                    const std::string text = WriteIoEvent(event);
                    SCOPED_TRACE(text);
                    ASSERT_LE(text.size(), kMaxIoEventChars);
                    // The digital service sends a NUL after it.
                    const IoEventReading r = ReadIoEvent(w.kind, text + std::string(1, '\0'));
                    ASSERT_EQ(r.fault, "");
                    EXPECT_EQ(r.event.source_id, source);
                    EXPECT_EQ(r.event.number, event.number);
                    EXPECT_EQ(r.event.value, value);
                    EXPECT_EQ(r.event.time_stamp, time);
                    if (w.kind == IoEventKind::kDigital) {
                        EXPECT_EQ(r.digital_value, value[0] - '0');
                    } else {
                        EXPECT_EQ(r.analog_value, std::strtof(value.c_str(), nullptr));
                    }
                    ++rows;
                }
            }
        }
    }
    EXPECT_GE(rows, 100u);

    // Kept stricter: an analog value whose conversion gave NaN is written
    // "nan" (or "-nan") and refused: a reading that is no number is no
    // alarm and no rest state.
    for (float nan :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        IoEvent event;
        event.kind = IoEventKind::kAnalog;
        event.source_id = "K718";
        event.number = 1;
        event.value = AnalogEventValue(nan);
        event.time_stamp = time;
        EXPECT_NE(ReadIoEvent(IoEventKind::kAnalog, WriteIoEvent(event)).fault, "");
    }
}

TEST(RoundTrip, SendStatusOfBothForwardersOverTheDbPacketsTheyAnswer) {
    const SendStatusWriter& w = kSendStatusWriter;
    // The read times the collector stores, both settings of
    // CVDBReadTimeStampInSecSinceEpoch, and none at the position.
    const std::string read_times[] = {"2026-12-17 10:00:01", "1797501601", "",
                                      std::string(kMaxSendStatusTime, '7')};
    const std::string handled = "17/12/2026 10:00:02";
    size_t rows = 0;
    for (const std::string& read_time : read_times) {
        for (int64_t db_number :
             {w.db_record_number.lo, int64_t{65535}, int64_t{65536}, w.db_record_number.hi}) {
            for (uint16_t status : w.statuses) {
                SendStatus ack;
                ack.read_time = read_time;
                ack.record_number = static_cast<uint16_t>(db_number);
                ack.status = status;
                ack.sent_time = handled;
                const std::string http = WriteSendStatus(ack) + std::string(1, '\0');
                const std::string mqtt = WriteSendStatus(ack, kMaxMqttSendStatus);
                for (const std::string& payload : {http, mqtt}) {
                    SCOPED_TRACE(payload);
                    SendStatus read;
                    std::string why;
                    ASSERT_TRUE(ReadSendStatus(payload, &read, &why)) << why;
                    EXPECT_EQ(read.read_time, read_time);
                    EXPECT_EQ(read.record_number, static_cast<uint16_t>(db_number & 0xFFFF));
                    EXPECT_EQ(read.status, status);
                    EXPECT_EQ(read.sent_time, handled);
                    ++rows;
                }
            }
        }
    }
    EXPECT_EQ(rows, std::size(read_times) * 4 * 2 * 2);

    // Kept stricter: a read-time position that names another column gives a
    // read time longer than the collector's stamp (up to the DbPacket's
    // kept characters; the MQTT forwarder's cut then loses the end mark).
    // Refused: no row's write time can match it.
    for (size_t length : {kMaxSendStatusTime + 1, w.read_time_max}) {
        const SendStatus ack = {std::string(length, '7'), 17, kSendStatusDelivered, handled};
        SendStatus read;
        std::string why;
        EXPECT_FALSE(ReadSendStatus(WriteSendStatus(ack) + std::string(1, '\0'), &read, &why));
        EXPECT_FALSE(ReadSendStatus(WriteSendStatus(ack, kMaxMqttSendStatus), &read, &why));
    }
}

}  // namespace
}  // namespace gw::records
