/*
 * Turns a comma-separated record into typed values in two steps. SplitRecordFields cuts the text
 * and notes which fields were quoted; FieldValue then makes a quoted field a text and a bare one a
 * number, so "12" in quotes stays text. SplitRecordValues runs both and stops at the first
 * failure, with the reason in `error`.
 */
#include "records/record_values.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "common/visible_text.h"

namespace gw::records {

namespace {

// Characters of a refused field shown in the reason.
constexpr size_t kShownFieldChars = 40;

}  // namespace

// Scans the whole field by hand before converting, so the library calls never see exponents,
// blanks or hexadecimal. "-12" becomes an integer and "3.50" a real, while "1e5", ".5" and the
// empty text are refused with `*out` untouched.
bool ParseBareNumber(const std::string& field, RecordValue* out) {
    size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        ++i;
    size_t digits_start = i;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])))
        ++i;
    size_t int_digits = i - digits_start;
    bool fractional = false;
    if (i < field.size() && field[i] == '.') {
        ++i;
        size_t frac_start = i;
        while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])))
            ++i;
        if (i == frac_start)
            return false;  // "1." is not a number here
        fractional = true;
    }
    if (int_digits == 0 || i != field.size())
        return false;
    if (!fractional) {
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // be mistaken for a new one.
        errno = 0;
        long long v = std::strtoll(field.c_str(), nullptr, 10);
        // A whole number beyond 64 bits, such as 9223372036854775808, falls through and is kept as
        // a real, which may lose low digits.
        if (errno != ERANGE) {
            *out = RecordValue::Integer(v);
            return true;
        }
    }
    *out = RecordValue::Real(std::strtod(field.c_str(), nullptr));
    return true;
}

bool SplitRecordFields(const std::string& record, std::vector<RecordField>* fields,
                       std::string* error) {
    fields->clear();
    if (record.empty()) {
        *error = "empty record";
        return false;
    }
    size_t i = 0;
    const size_t n = record.size();
    while (i < n) {
        if (record[i] == '"') {
            // The next quote closes the field, with no escape form, and commas before it belong to
            // the text: "a,b",5 gives the quoted text a,b and the bare field 5.
            size_t close = record.find('"', i + 1);
            if (close == std::string::npos) {
                *error = "double quote not closed";
                return false;
            }
            fields->push_back({true, record.substr(i + 1, close - i - 1)});
            i = close + 1;
            if (i < n && record[i] != ',') {
                *error = "text after a closing double quote";
                return false;
            }
        } else {
            size_t comma = record.find(',', i);
            size_t end = comma == std::string::npos ? n : comma;
            std::string field = record.substr(i, end - i);
            // True only when the record begins with a comma; two commas in a row are caught
            // further down.
            if (field.empty()) {
                *error = "empty field";
                return false;
            }
            if (field.find('"') != std::string::npos) {
                *error = "double quote inside a bare field";
                return false;
            }
            fields->push_back({false, field});
            i = end;
        }
        // Here record[i] is a comma or i == n.
        if (i < n) {
            ++i;  // skip the comma; a comma that ends the record adds no field
            // Refuses "1,,2" and "1,,", while "1," passes as a single field.
            if (i < n && record[i] == ',') {
                *error = "empty field";
                return false;
            }
        }
    }
    return true;
}

bool FieldValue(const RecordField& field, RecordValue* value, std::string* error) {
    if (field.quoted) {
        *value = RecordValue::Text(field.text);
        return true;
    }
    if (ParseBareNumber(field.text, value))
        return true;
    *error = "field '" + gw::VisibleText(field.text, kShownFieldChars) +
             "' is neither a number nor a text in double quotes";
    return false;
}

bool SplitRecordValues(const std::string& record, std::vector<RecordValue>* values,
                       std::string* error) {
    values->clear();
    std::vector<RecordField> fields;
    // The whole record is split before any field is converted, so a layout error is reported ahead
    // of a bad value: abc,,1 gives "empty field".
    if (!SplitRecordFields(record, &fields, error))
        return false;
    for (const RecordField& field : fields) {
        RecordValue value;
        // On failure `values` still holds those converted before the faulty field, so its content
        // counts only when the result is true.
        if (!FieldValue(field, &value, error))
            return false;
        values->push_back(std::move(value));
    }
    return true;
}

}  // namespace gw::records
