// The values of a record as the collector stores them in a row: the record
// text split at the commas outside double quotes, a field between double
// quotes one text value (commas inside included), a bare field one number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::records {

// One value of a row, bound to its INSERT parameter by kind.
struct RecordValue {
    enum Kind { kText, kInteger, kReal } kind = kText;
    std::string text;  // kText
    int64_t integer = 0;
    double real = 0.0;

    static RecordValue Text(std::string t) {
        RecordValue v;
        v.kind = kText;
        v.text = std::move(t);
        return v;
    }
    static RecordValue Integer(int64_t i) {
        RecordValue v;
        v.kind = kInteger;
        v.integer = i;
        return v;
    }
    static RecordValue Real(double r) {
        RecordValue v;
        v.kind = kReal;
        v.real = r;
        return v;
    }
    bool operator==(const RecordValue& o) const {
        return kind == o.kind && text == o.text && integer == o.integer && real == o.real;
    }
};

// A bare field as a number: an optional sign, digits, and an optional
// fractional part. Integers become kInteger (kReal when beyond 64 bits),
// numbers with a fractional part kReal. False when the text is not a number.
bool ParseBareNumber(const std::string& field, RecordValue* out);

// One field of a record as it was written: a text between double quotes
// (without them) or a bare field.
struct RecordField {
    bool quoted = false;
    std::string text;
};

// Cuts a record text into its fields by the rules of SplitRecordValues,
// leaving bare fields unread.
bool SplitRecordFields(const std::string& record, std::vector<RecordField>* fields,
                       std::string* error);

// The row value of one field: its text, or the number a bare field is
// (ParseBareNumber); false (with *error naming the field) otherwise.
bool FieldValue(const RecordField& field, RecordValue* value, std::string* error);

// Splits a record text into row values: commas outside double quotes separate
// fields; "text" is one text value without its quotes; a bare field must be a
// number; a comma that ends the text closes its last field and adds no empty
// field. Returns false (with *error saying why) for an empty field, a bare
// field that is not a number, a quote not closed before the end, or anything
// between a closing quote and the next comma (a double quote inside a text).
bool SplitRecordValues(const std::string& record, std::vector<RecordValue>* values,
                       std::string* error);

}  // namespace gw::records
