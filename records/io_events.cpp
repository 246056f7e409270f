/*
 * Builds input event texts and reads them back into an IoEventReading. The reader splits the
 * payload, rejoins a source id that was cut at its own commas, strips the quotes and then tests
 * the fields in turn. The first test that fails puts its reason in the fault field and ends the
 * reading, with what was read so far left in the result, so a caller has to look at fault before
 * using the event.
 */
#include "records/io_events.h"

#include <cstdio>
#include <vector>

#include "common/number_parse.h"
#include "common/visible_text.h"
#include "records/record_tokens.h"

namespace gw::records {

namespace {

// How much of a refused field its fault line shows.
constexpr size_t kShownChars = 40;

// Quotes inside the text are not escaped; Unquoted takes off only the outermost pair, so inner
// quotes survive the round trip.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The size test keeps a lone quote, which is both front and back, from being taken as a pair.
std::string Unquoted(const std::string& field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
        return field.substr(1, field.size() - 2);
    }
    return field;
}

const char* FieldName(size_t n) {
    static const char* const kNames[7] = {"start mark", "source id", "type",    "input name",
                                          "value",      "read time", "end mark"};
    return n < 7 ? kNames[n] : "trailing";
}

}  // namespace

const char* IoEventPrefix(IoEventKind kind) {
    return kind == IoEventKind::kDigital ? "DI" : kind == IoEventKind::kAnalog ? "AI" : "TS";
}

std::string WriteIoEvent(const IoEvent& event) {
    const std::string prefix = IoEventPrefix(event.kind);
    const std::string value =
        event.kind == IoEventKind::kDigital ? event.value : Quoted(event.value);
    return Quoted("<") + "," + Quoted(event.source_id) + "," + Quoted(prefix) + "," +
           Quoted(prefix + std::to_string(event.number)) + "," + value + "," +
           Quoted(event.time_stamp) + "," + Quoted(">");
}

std::string AnalogEventValue(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(value));
    return text;
}

IoEventReading ReadIoEvent(IoEventKind kind, const std::string& payload) {
    IoEventReading r;
    r.event.kind = kind;
    const std::string whole = payload.substr(0, payload.find('\0'));
    const std::string text = whole.substr(0, kMaxIoEventChars);
    std::vector<std::string> fields = SplitFields(text);
    if (fields.size() > 7 && Unquoted(fields.back()) == ">") {
        // The source id's own commas: the fields after it are the last five.
        const size_t last = fields.size() - 6;
        // With nine fields, last is 3: fields 2 and 3 are appended to field 1 with their commas
        // and then erased, leaving seven. This has to run before the quotes come off, since a
        // split id has its opening quote in the first piece and its closing quote in the last.
        for (size_t i = 2; i <= last; ++i) {
            fields[1] += "," + fields[i];
        }
        fields.erase(fields.begin() + 2, fields.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    for (std::string& field : fields) {
        field = Unquoted(field);
    }
    auto field = [&](size_t n) -> const std::string* {
        return n < fields.size() ? &fields[n] : nullptr;
    };
    const std::string none;
    r.start_mark = fields[0];
    r.event.source_id = field(1) ? *field(1) : none;
    r.type = field(2) ? *field(2) : none;
    r.event.time_stamp = field(5) ? *field(5) : none;
    r.end_mark = field(6) ? *field(6) : none;
    // When the kept text ends in its fifth field, index 4 names the cut field as "value".
    if (whole.size() > kMaxIoEventChars) {
        // The field the cut falls in, and every field after it, would be
        // read short or not at all: the event is refused.
        r.fault = "Event refused: longer than " + std::to_string(kMaxIoEventChars) +
                  " characters, cut in its " + FieldName(fields.size() - 1) + " field";
        return r;
    }
    const std::string prefix = IoEventPrefix(kind);
    const std::string* name = field(3);
    if (name == nullptr) {
        r.fault = "Event refused: no input name field";
        return r;
    }
    uint32_t number = 0;
    // compare reports a mismatch for a name shorter than the prefix, so substr runs only when the
    // prefix is there. "DI8" gives 8, while "DI0" and "DI256" fail on range.
    if (name->compare(0, prefix.size(), prefix) != 0 ||
        !gw::WholeDigits(name->substr(prefix.size()), UINT32_MAX, &number) || number < 1 ||
        number > kMaxIoEventInput) {
        r.fault = "Event refused: input name \"" + VisibleText(*name, kShownChars) + "\" is not " +
                  prefix + " followed by an input number 1 to " + std::to_string(kMaxIoEventInput);
        return r;
    }
    r.event.number = number;
    const std::string input = prefix + std::to_string(number);
    const std::string* value = field(4);
    if (value == nullptr) {
        r.fault = "Event refused: no value field for " + input;
        return r;
    }
    r.event.value = *value;
    const std::string shown = "\"" + VisibleText(*value, kShownChars) + "\"";
    if (kind == IoEventKind::kDigital) {
        uint32_t state = 0;
        if (!gw::WholeDigits(*value, UINT32_MAX, &state) ||
            (state != 0 && state != 1 && state != kDigitalEventDisabled &&
             state != kDigitalEventFailure)) {
            r.fault = "Event refused: value " + shown + " of " + input +
                      " is not a digital state (0, 1, 8 disabled, 9 failure)";
            return r;
        }
        // The state is 0, 1, 8 or 9 here, so the narrowing loses nothing.
        r.digital_value = static_cast<uint8_t>(state);
    } else if (!WrittenFloat(*value, &r.analog_value)) {
        r.fault = "Event refused: value " + shown + " of " + input + " is not a number";
        return r;
    }
    // Tested last, so that a bad name or value is reported ahead of a bad type or frame. More than
    // seven fields remain here only when the last one was not the end mark and no joining took
    // place.
    if (r.type != prefix) {
        r.fault = "Event refused: type \"" + VisibleText(r.type, kShownChars) + "\" of " + input +
                  " is not " + prefix;
    } else if (r.start_mark != "<" || r.end_mark != ">" || fields.size() != 7) {
        r.fault = "Event refused: " + input + " is not framed by \"<\" and \">\" in seven fields";
    }
    return r;
}

}  // namespace gw::records
