#include "collector/record_fields.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

std::string FieldAt(const std::vector<std::string>& fields, size_t n) {
    if (n == 0 || n > fields.size())
        return std::string();
    return fields[n - 1];
}

int32_t FieldToInt(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' ||
                                field[i] == '\r' || field[i] == '\v' || field[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) {
        value = value * 10 + (field[i] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ParseBareNumber(const std::string& field, DbValue* out) {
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
        errno = 0;
        long long v = std::strtoll(field.c_str(), nullptr, 10);
        if (errno != ERANGE) {
            *out = DbValue::Integer(v);
            return true;
        }
    }
    *out = DbValue::Real(std::strtod(field.c_str(), nullptr));
    return true;
}

bool SplitRecordValues(const std::string& record, std::vector<DbValue>* values,
                       std::string* error) {
    values->clear();
    if (record.empty()) {
        *error = "empty record";
        return false;
    }
    size_t i = 0;
    const size_t n = record.size();
    while (i < n) {
        if (record[i] == '"') {
            size_t close = record.find('"', i + 1);
            if (close == std::string::npos) {
                *error = "double quote not closed";
                return false;
            }
            values->push_back(DbValue::Text(record.substr(i + 1, close - i - 1)));
            i = close + 1;
            if (i < n && record[i] != ',') {
                *error = "text after a closing double quote";
                return false;
            }
        } else {
            size_t comma = record.find(',', i);
            size_t end = comma == std::string::npos ? n : comma;
            std::string field = record.substr(i, end - i);
            if (field.empty()) {
                *error = "empty field";
                return false;
            }
            if (field.find('"') != std::string::npos) {
                *error = "double quote inside a bare field";
                return false;
            }
            DbValue v;
            if (!ParseBareNumber(field, &v)) {
                *error = "field '" + field + "' is neither a number nor a text in double quotes";
                return false;
            }
            values->push_back(v);
            i = end;
        }
        // Here record[i] is a comma or i == n.
        if (i < n) {
            ++i;  // skip the comma; a comma that ends the record adds no field
            if (i < n && record[i] == ',') {
                *error = "empty field";
                return false;
            }
        }
    }
    return true;
}
