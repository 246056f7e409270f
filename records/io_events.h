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
// quotes off each field. The input name must be the kind's prefix directly
// followed by an input number 1 to kMaxIoEventInput in decimal digits; a
// digital value one of 0, 1, 8 and 9 in decimal digits; an analog or
// temperature value a decimal number, whole, that a float holds finitely;
// the type field the kind's prefix, the marks "<" and ">", and seven fields
// in all. Anything else, or an event longer than kMaxIoEventChars, sets
// `fault` (the name and value are checked first).
IoEventReading ReadIoEvent(IoEventKind kind, const std::string& payload);

}  // namespace gw::records
