// The DI, AI and TS events: what the services write is what the rule engine
// reads; an event not of that form is refused with the field at fault.
#include "records/io_events.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::records {
namespace {

// Writes sample events with WriteIoEvent, compares the text literally, and gives it to ReadIoEvent
// to compare the fields. A second table passes hand-written payloads straight to the reader and
// looks for the part of the fault text that names the bad field. The reader is told which kind to
// expect, so the type field inside the payload is checked against that kind. An empty fault is the
// sign of success. This helper gives its events one fixed time stamp, which lets the expected
// texts be plain literals.
IoEvent Event(IoEventKind kind, const std::string& source, uint32_t number,
              const std::string& value) {
    IoEvent e;
    e.kind = kind;
    e.source_id = source;
    e.number = number;
    e.value = value;
    e.time_stamp = "2024-03-04 10:20:30";
    return e;
}

// The digital value is written bare, while the AI and TS values stand in quotes. AnalogEventValue
// rounds to two decimals and keeps the sign, so -0.004 becomes "-0.00", not "0.00".
TEST(IoEvents, WhatTheWriterWritesIsReadBack) {
    const struct {
        IoEvent event;
        const char* text;
    } cases[] = {
        {Event(IoEventKind::kDigital, "GW01", 3, "1"),
         "\"<\",\"GW01\",\"DI\",\"DI3\",1,\"2024-03-04 10:20:30\",\">\""},
        {Event(IoEventKind::kDigital, "", 255, "8"),  // no device id; the highest input
         "\"<\",\"\",\"DI\",\"DI255\",8,\"2024-03-04 10:20:30\",\">\""},
        {Event(IoEventKind::kAnalog, "K718", 1, AnalogEventValue(20.1f)),
         "\"<\",\"K718\",\"AI\",\"AI1\",\"20.10\",\"2024-03-04 10:20:30\",\">\""},
        {Event(IoEventKind::kAnalog, "K718", 2, AnalogEventValue(-0.004f)),
         "\"<\",\"K718\",\"AI\",\"AI2\",\"-0.00\",\"2024-03-04 10:20:30\",\">\""},
        {Event(IoEventKind::kTemperature, "K718", 2, "21.50"),
         "\"<\",\"K718\",\"TS\",\"TS2\",\"21.50\",\"2024-03-04 10:20:30\",\">\""},
    };
    for (const auto& c : cases) {
        const std::string text = WriteIoEvent(c.event);
        EXPECT_EQ(text, c.text);
        // The digital service sends it with a NUL.
        const IoEventReading r = ReadIoEvent(c.event.kind, text + std::string(1, '\0'));
        // The NUL added above must not count as text after the end mark, which would otherwise
        // leave the event not framed.
        EXPECT_EQ(r.fault, "") << text;
        EXPECT_EQ(r.event.source_id, c.event.source_id);
        EXPECT_EQ(r.event.number, c.event.number);
        EXPECT_EQ(r.event.value, c.event.value);
        EXPECT_EQ(r.event.time_stamp, c.event.time_stamp);
        // The reading carries the value twice, as the text sent and as a number. Which number
        // field holds it depends on the kind. The analog one is compared with the written text, so
        // 20.1 is checked as "20.10" after rounding.
        if (c.event.kind == IoEventKind::kDigital) {
            EXPECT_EQ(std::to_string(r.digital_value), c.event.value);
        } else {
            EXPECT_FLOAT_EQ(r.analog_value, std::stof(c.event.value));
        }
    }
}

// The rows mark the edges of the form: DI255 is read back in the test above, while DI256 and DI0
// are refused. A payload that ends after its type field is reported as having no input name, not
// as badly framed.
TEST(IoEvents, MalformedEventsAreRefusedNamingTheField) {
    const struct {
        IoEventKind kind;
        std::string payload;
        const char* fault;  // a text the fault must hold
    } cases[] = {
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI256\",1,\"t\",\">\"",
         "input name \"DI256\""},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI0\",1,\"t\",\">\"",
         "input name \"DI0\""},
        {IoEventKind::kAnalog, "\"<\",\"GW01\",\"AI\",\"TS1\",\"5\",\"t\",\">\"",
         "input name \"TS1\""},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI3\",2,\"t\",\">\"",
         "value \"2\" of DI3"},
        {IoEventKind::kTemperature, "\"<\",\"GW01\",\"TS\",\"TS1\",\"nan\",\"t\",\">\"",
         "value \"nan\" of TS1"},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\"", "no input name"},
        // The type field, the marks and the field count.
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"AI\",\"DI3\",1,\"t\",\">\"",
         "type \"AI\" of DI3"},
        {IoEventKind::kAnalog, "\"<\",\"GW01\",\"\",\"AI1\",\"5\",\"t\",\">\"", "type \"\" of AI1"},
        {IoEventKind::kDigital, "\"[\",\"GW01\",\"DI\",\"DI3\",1,\"t\",\">\"", "DI3 is not framed"},
        {IoEventKind::kDigital, "\"<<\",\"GW01\",\"DI\",\"DI3\",1,\"t\",\">\"",
         "DI3 is not framed"},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI3\",1,\"t\",\"]\"", "DI3 is not framed"},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI3\",1,\"t\"", "DI3 is not framed"},
        {IoEventKind::kDigital, "\"<\",\"GW01\",\"DI\",\"DI3\",1,\"t\",\">\",",
         "DI3 is not framed"},
        {IoEventKind::kAnalog, "\"<\",\"GW01\",\"AI\",\"AI1\",\"5\",\"t\",\">\",\"x\"",
         "AI1 is not framed"},
        {IoEventKind::kDigital,
         "\"<\",\"" + std::string(600, 'G') + "\",\"DI\",\"DI3\",1,\"t\",\">\"",
         "cut in its source id field"},
    };
    for (const auto& c : cases) {
        const IoEventReading r = ReadIoEvent(c.kind, c.payload);
        // Looks for a fragment, so the wording around it may change, but the fault must still name
        // the field and quote the offending text where the row does.
        EXPECT_NE(r.fault.find(c.fault), std::string::npos) << c.payload << " -> " << r.fault;
    }
}

}  // namespace
}  // namespace gw::records
