// The input events the I/O services publish when an input changes or an
// alarm sets or resets, and the rule engine acts on:
//   DI  "<","<source id>","DI","DI<n>",<state>,"<time>",">"     (value bare)
//   AI  "<","<source id>","AI","AI<n>","<value>","<time>",">"
//   TS  "<","<source id>","TS","TS<n>","<value>","<time>",">"
// Seven comma-separated fields, texts in double quotes. A digital state is
// 0 or 1, 8 for an input not in use, 9 for a failed read; an analog value is
// written with two decimals (99.99 marks a failed reading), a temperature as
// its sensor gave it. The writer returns the text without the NUL the digital
// service sends after it.
#pragma once

#include <cstdint>
#include <string>

#include "records/record_tokens.h"

namespace gw::records {

enum class IoEventKind { kDigital, kAnalog, kTemperature };

// "DI", "AI" or "TS": the type field, and the input name's prefix.
const char* IoEventPrefix(IoEventKind kind);

struct IoEvent {
    IoEventKind kind = IoEventKind::kDigital;
    std::string source_id;
    uint32_t number = 0;     // the input number after the prefix
    std::string value;       // the value field as written, without quotes
    std::string time_stamp;  // without quotes
};

std::string WriteIoEvent(const IoEvent& event);

// What the services write, as their settings allow. The digital I/O service:
// the source id is its DeviceID, empty with DeviceIDEnable 0, otherwise any
// configured text of up to 99 characters (commas and double quotes
// included); inputs 1..8; the states '0' and '1' of an enabled input and '8'
// of one not in use; the time "dd/mm/yyyy HH:MM:SS". The analog service:
// source id "K718", inputs 1..2, any float its conversion gives, written by
// AnalogEventValue (99.99 a failed reading, 88.88 an input not in use, "inf"
// or "nan" when the configured factors overflow); the time
// "YYYY-MM-DD HH:MM:SS". No service writes a TS event. A new writer, or a
// field that can take more, belongs here.
struct IoEventWriter {
    IoEventKind kind;
    size_t source_id_max;  // characters
    WriterRange input;
    const char* states;  // the digital states written; nullptr: a float value
};
inline constexpr IoEventWriter kIoEventWriters[] = {
    {IoEventKind::kDigital, 99, {1, 8}, "018"},
    {IoEventKind::kAnalog, 4, {1, 2}, nullptr},
};

// An analog event's value as written: "%.2f".
std::string AnalogEventValue(float value);

// The longest event text read (up to its first NUL); a longer event is
// refused whole, so that nothing of a cut event is acted on.
constexpr size_t kMaxIoEventChars = 511;
// The highest input number an event can name: the number travels in 8 bits.
constexpr uint32_t kMaxIoEventInput = 255;
// The digital states of a disabled input and of a failed read.
constexpr uint8_t kDigitalEventDisabled = 8;
constexpr uint8_t kDigitalEventFailure = 9;

// An event as read for the kind its topic gives.
struct IoEventReading {
    IoEvent event;
    std::string start_mark;  // fields without their quotes
    std::string type;
    std::string end_mark;
    uint8_t digital_value = 0;  // the state of a digital event
    float analog_value = 0.0f;  // the value of an analog or temperature event
    // Why the event cannot be acted on, naming the field at fault; empty for
    // a sound event.
    std::string fault;
};

// Splits at every comma, keeping empty fields (an event without a source id
// keeps its later fields in place), and takes one pair of surrounding double
// quotes off each field. A source id may hold commas (a configured DeviceID
// can): an event of more than seven fields that ends with its end mark has
// as its source id everything between the start mark and the last five
// fields. The input name must be the kind's prefix directly
// followed by an input number 1 to kMaxIoEventInput in decimal digits; a
// digital value one of 0, 1, 8 and 9 in decimal digits; an analog or
// temperature value as WrittenFloat (records/record_tokens.h) reads it: a
// decimal number, whole, that a float holds, or "inf" / "-inf" (never NaN);
// the type field the kind's prefix, the marks "<" and ">", and seven fields
// in all. Anything else, or an event longer than kMaxIoEventChars, sets
// `fault` (the name and value are checked first).
IoEventReading ReadIoEvent(IoEventKind kind, const std::string& payload);

}  // namespace gw::records
