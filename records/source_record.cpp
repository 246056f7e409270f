#include "records/source_record.h"

#include <algorithm>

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
    // A configured text (a model name, a device name or id): its producer
    // writes it between double quotes as it is, so one holding `","` gives
    // several texts. Consecutive kConfigured fields of a form take the run
    // of texts up to the next bare field, at least one text each.
    kConfigured,
    // The data between the register marks: texts, or bare numbers where a
    // block separator or failure text such as `",5,"` writes them.
    kData,
};

// A form: its fields in order, and where its request id and line are.
struct Form {
    std::vector<Kind> fields;
    size_t request_id = 0;
    size_t line = 0;  // 0: none (position 0 is never a line)
    // The polled forms' register or data text: the field between the
    // register marks. Its producer may write it as several fields (a block
    // separator or a failure text of `","` cuts it there), so it takes every
    // field between the head and the tail, which is found from the end.
    // kNoData: the form has no such field.
    size_t data = kNoData;
    static constexpr size_t kNoData = static_cast<size_t>(-1);
};

constexpr Kind T = Kind::kText;
constexpr Kind N = Kind::kNumber;
constexpr Kind C = Kind::kConfigured;
constexpr Kind D = Kind::kData;

const Form& FormOf(Source source) {
    // AIO: type (bare, or quoted in the alarm record), id, status "%02x".
    static const Form kAIOForm{{T, T, Kind::kTypeNumber, N, Kind::kHexByte, T, T, N, T, T}, 3, 0};
    // DIO and Temperature: the device id is configured.
    static const Form kIOForm{{T, C, N, N, T, T, T, N, T, T}, 3, 0};
    // The polled forms without their identifier field: the head up to the
    // register start mark (the model name; the SNMP device's name, type and
    // address configured), the data between the register marks, then the
    // end mark, the read time and the rest.
    static const Form kRS485Form{
        {N, N, N, N, C, N, N, T, T, T, T, T, T, D, T, T, N, N, T, T}, 1, 2, 13};
    static const Form kRS232Form{{N, N, N, N, C, N, N, T, T, T, T, T, D, T, T, T, T}, 1, 2, 12};
    static const Form kSNMPForm{{N, N, N, N, C, C, C, N, T, T, D, T, T, T, T}, 1, 2, 10};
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
        case Kind::kConfigured:
            if (!f.quoted) {
                *error = where + "is not a text in double quotes";
                return false;
            }
            *value = RecordValue::Text(f.text);
            return true;
        case Kind::kData:
            if (f.quoted) {
                *value = RecordValue::Text(f.text);
                return true;
            }
            if (!ParseBareNumber(f.text, value)) {
                *error = where + "is neither a text in double quotes nor a number";
                return false;
            }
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

// The kind of each field of a record of `form`, and the field each of the
// form's positions starts at. The polled records' identifier (its texts
// before the first bare field) comes first when `polled`. False with *error
// when the record has too few or too many fields for the form.
bool LayOut(const Form& form, const std::vector<RecordField>& fields, bool polled,
            const std::string& name, std::vector<Kind>* kinds, std::vector<size_t>* starts,
            std::string* error) {
    const size_t n = fields.size();
    // Field numbers in a polled record's text count its first field too.
    const size_t first_number = polled ? 2 : 1;
    size_t pos = 0;
    while (polled && pos < n && fields[pos].quoted) {
        kinds->push_back(Kind::kText);
        ++pos;
    }
    const bool spans = form.data != Form::kNoData;
    const bool stretches =
        spans || std::find(form.fields.begin(), form.fields.end(), C) != form.fields.end();
    const auto count_error = [&](size_t needed) {
        *error = std::to_string(n + first_number - 1) + " fields where the " + name +
                 " record has " + (stretches && n < needed ? "at least " : "") +
                 std::to_string(needed + first_number - 1);
        return false;
    };
    if (n < pos + form.fields.size())
        return count_error(pos + form.fields.size());
    const size_t head = spans ? form.data : form.fields.size();
    for (size_t at = 0; at < head; ++at) {
        starts->push_back(pos);
        if (form.fields[at] != C) {
            kinds->push_back(form.fields[at]);
            ++pos;
            continue;
        }
        // A run of configured texts: every text up to the next bare field,
        // at least one per configured field (a bare one is then refused).
        size_t group = 0;
        while (at + group < head && form.fields[at + group] == C)
            ++group;
        size_t texts = 0;
        while (pos + texts < n && fields[pos + texts].quoted)
            ++texts;
        for (size_t i = 1; i < group; ++i)
            starts->push_back(pos + i);
        kinds->insert(kinds->end(), std::max(texts, group), C);
        pos += std::max(texts, group);
        at += group - 1;
    }
    if (!spans) {
        if (n != pos)
            return count_error(pos);
        return true;
    }
    // The data up to the tail, which is found from the end.
    const size_t tail = form.fields.size() - form.data - 1;
    if (n < pos + 1 + tail)
        return count_error(pos + 1 + tail);
    starts->push_back(pos);
    kinds->insert(kinds->end(), n - tail - pos, D);
    for (size_t at = form.data + 1; at < form.fields.size(); ++at) {
        starts->push_back(kinds->size());
        kinds->push_back(form.fields[at]);
    }
    return true;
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
    std::vector<Kind> kinds;
    std::vector<size_t> starts;  // the field of each position of the form
    if (!LayOut(form, fields, polled, SourceName(source), &kinds, &starts, error))
        return false;
    const size_t first_number = polled ? 2 : 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        RecordValue value;
        if (!ReadField(fields[i], kinds[i], i + first_number, &value, error))
            return false;
        record->values.push_back(std::move(value));
    }
    const auto head_number = [&](size_t position) {
        return static_cast<int32_t>(record->values[starts[position]].integer);
    };
    record->request_id = head_number(form.request_id);
    record->line = form.line != 0 ? head_number(form.line) : 0;
    if (polled) {
        record->tx_status = fields.size() - 2;
        record->tx_time = fields.size() - 1;
    } else {
        record->tx_status = starts[7];
        record->tx_time = starts[8];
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
