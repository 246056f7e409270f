// Splitting the comma-separated texts the collector receives.
//
// Two ways are needed. The dispatcher splits a
// message at every comma (records/record_tokens.h SplitFields), with no regard to double quotes, to
// pick a few numbered fields. The ring writer splits a record into the values of a row: a field
// between double quotes is one text value (commas inside included), a bare field is one number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Field `n` (counted from 1) of `fields`, or an empty text when absent.
std::string FieldAt(const std::vector<std::string>& fields, size_t n);

// A numeric field read from its start: leading blanks and a sign allowed,
// reading stops at the first other character; no digits read 0. Values beyond
// the 32-bit range are clamped.
int32_t FieldToInt(const std::string& field);

// One value of a row, bound to its INSERT parameter by kind.
struct DbValue {
    enum Kind { kText, kInteger, kReal } kind = kText;
    std::string text;  // kText
    int64_t integer = 0;
    double real = 0.0;

    static DbValue Text(std::string t) {
        DbValue v;
        v.kind = kText;
        v.text = std::move(t);
        return v;
    }
    static DbValue Integer(int64_t i) {
        DbValue v;
        v.kind = kInteger;
        v.integer = i;
        return v;
    }
    static DbValue Real(double r) {
        DbValue v;
        v.kind = kReal;
        v.real = r;
        return v;
    }
    bool operator==(const DbValue& o) const {
        return kind == o.kind && text == o.text && integer == o.integer && real == o.real;
    }
};

// A bare field as a number: an optional sign, digits, and an optional
// fractional part. Integers become kInteger (kReal when beyond 64 bits),
// numbers with a fractional part kReal. False when the text is not a number.
bool ParseBareNumber(const std::string& field, DbValue* out);

// Splits a record text into row values: commas outside double quotes separate
// fields; "text" is one text value without its quotes; a bare field must be a
// number; a comma that ends the text closes its last field and adds no empty
// field. Returns false (with *error saying why) for an empty field, a bare
// field that is not a number, a quote not closed before the end, or anything
// between a closing quote and the next comma (a double quote inside a text).
bool SplitRecordValues(const std::string& record, std::vector<DbValue>* values, std::string* error);
