#include "records/source_record.h"

#include "common/number_parse.h"
#include "common/visible_text.h"

namespace gw::records {

namespace {

// Characters of a refused field shown in the reason.
constexpr size_t kShownChars = 40;

// What a field of a form must be.
enum class Kind {
    kText,        // "..."
    kNumber,      // a whole number of 32 bits, bare
    kTypeNumber,  // the same, bare or between double quotes (the AIO alarm record's type)
    kHexByte,     // "%02x", bare: two hexadecimal digits
};

// A form: its fields in order, and where its request id and line are.
struct Form {
    std::vector<Kind> fields;
    size_t request_id = 0;
    size_t line = 0;  // 0: none (position 0 is never a line)
    // The polled forms' register or data text: the field between the
    // register marks. Its producer may write it as several texts in double
    // quotes (a block separator or a failure text of `","` cuts it there),
    // so it takes every field between the head and the tail, which have
    // fixed counts. kNoData: the form has no such field.
    size_t data = kNoData;
    static constexpr size_t kNoData = static_cast<size_t>(-1);
};

constexpr Kind T = Kind::kText;
constexpr Kind N = Kind::kNumber;

const Form& FormOf(Source source) {
    // AIO: type (bare, or quoted in the alarm record), id, status "%02x".
    static const Form kAIOForm{{T, T, Kind::kTypeNumber, N, Kind::kHexByte, T, T, N, T, T}, 3, 0};
    static const Form kIOForm{{T, T, N, N, T, T, T, N, T, T}, 3, 0};
    // The polled forms without their identifier field: the head up to the
    // address, the register or data texts (the data between the register
    // marks at `data`), the read time, the transmit status and time.
    static const Form kRS485Form{
        {N, N, N, N, T, N, N, T, T, T, T, T, T, T, T, T, N, N, T, T}, 1, 2, 13};
    static const Form kRS232Form{{N, N, N, N, T, N, N, T, T, T, T, T, T, T, T, T, T}, 1, 2, 12};
    static const Form kSNMPForm{{N, N, N, N, T, T, T, N, T, T, T, T, T, T, T}, 1, 2, 10};
    switch (source) {
        case kAIO:
            return kAIOForm;
        case kRS485:
            return kRS485Form;
        case kRS232:
            return kRS232Form;
        case kSNMP:
            return kSNMPForm;
        default:
            return kIOForm;
    }
}

bool IsPolled(Source source) {
    return source == kRS485 || source == kRS232 || source == kSNMP;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Shown(const std::string& text) {
    return gw::VisibleText(text, kShownChars);
}

// Checks field `field` (its number in the record text, from 1) against
// `kind`; its row value to *value.
bool ReadField(const RecordField& f, Kind kind, size_t field, RecordValue* value,
               std::string* error) {
    const std::string where = "field " + std::to_string(field) + " '" + Shown(f.text) + "' ";
    int32_t number = 0;
    switch (kind) {
        case Kind::kText:
            if (!f.quoted) {
                *error = where + "is not a text in double quotes";
                return false;
            }
            *value = RecordValue::Text(f.text);
            return true;
        case Kind::kNumber:
        case Kind::kTypeNumber:
            if ((f.quoted && kind == Kind::kNumber) || !gw::WholeNumber(f.text, &number)) {
                *error = where + "is not a whole number";
                return false;
            }
            *value = f.quoted ? RecordValue::Text(f.text) : RecordValue::Integer(number);
            return true;
        case Kind::kHexByte:
            if (f.quoted || f.text.size() != 2 || !IsHexDigit(f.text[0]) ||
                !IsHexDigit(f.text[1])) {
                *error = where + "is not two hexadecimal digits";
                return false;
            }
            // Decimal digits as the number they read (as every bare number
            // is stored), other digits as text.
            if (!ParseBareNumber(f.text, value))
                *value = RecordValue::Text(f.text);
            return true;
    }
    return false;
}

}  // namespace

bool ReadStoredRecord(Source source, const std::string& stored, StoredRecord* record,
                      std::string* error) {
    record->values.clear();
    std::vector<RecordField> fields;
    if (!SplitRecordFields(stored, &fields, error))
        return false;
    const Form& form = FormOf(source);
    const bool polled = IsPolled(source);
    // The polled records' first stored field is their identifier when it is a text.
    const size_t id_fields = polled && !fields.empty() && fields[0].quoted ? 1 : 0;
    // Field numbers in a polled record's text count its first field too.
    const size_t first_number = polled ? 2 : 1;
    const size_t expected = id_fields + form.fields.size();
    const bool spans = form.data != Form::kNoData;
    if (fields.size() != expected && !(spans && fields.size() > expected)) {
        *error = std::to_string(fields.size() + first_number - 1) + " fields where the " +
                 SourceName(source) + " record has " + (spans ? "at least " : "") +
                 std::to_string(expected + first_number - 1);
        return false;
    }
    // Fields of the data beyond its one field of the form; the tail after
    // the data is found from the end.
    const size_t more_data = fields.size() - expected;
    for (size_t i = 0; i < fields.size(); ++i) {
        RecordValue value;
        Kind kind = Kind::kText;
        if (i >= id_fields) {
            const size_t at = i - id_fields;
            if (!spans || at <= form.data)
                kind = form.fields[at];
            else if (at > form.data + more_data)
                kind = form.fields[at - more_data];
        }
        if (!ReadField(fields[i], kind, i + first_number, &value, error))
            return false;
        record->values.push_back(std::move(value));
    }
    const auto head_number = [&](size_t position) {
        const RecordValue& v = record->values[id_fields + position];
        return static_cast<int32_t>(v.integer);
    };
    record->request_id = head_number(form.request_id);
    record->line = form.line != 0 ? head_number(form.line) : 0;
    if (polled) {
        record->tx_status = fields.size() - 2;
        record->tx_time = fields.size() - 1;
    } else {
        record->tx_status = 7;
        record->tx_time = 8;
    }
    return true;
}

bool SplitPolledRecord(const std::string& record, int32_t* index, std::string* stored,
                       std::string* error) {
    const size_t comma = record.find(',');
    if (comma == std::string::npos) {
        *error = "no comma";
        return false;
    }
    const std::string first = record.substr(0, comma);
    if (!gw::WholeNumber(first, index)) {
        *error = "field 1 '" + Shown(first) + "' is not a whole number";
        return false;
    }
    *stored = record.substr(comma + 1);
    return true;
}

const char* UnsentTxTime(Source source) {
    switch (source) {
        case kAIO:
            return "0000-00-00 00:00:00";
        case kDIO:
        case kTemperature:
            return "00/00/00 00:00:00";
        default:
            return "00:00:00";
    }
}

}  // namespace gw::records
