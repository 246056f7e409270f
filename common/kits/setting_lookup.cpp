/*
 * Looks up one setting, prints what was found under which file path, and tells the caller by the
 * return value whether the output was written.
 */
#include "common/kits/setting_lookup.h"

#include <cstdio>

bool IntSetting(const gw::ConfigReader& f, const char* key, int32_t* out, const char* line_prefix) {
    // Read into a local first, so *out is written only after a successful lookup.
    int32_t value = 0;
    if (!f.Int(key, &value)) {
        printf("%sNo '%s' setting in %s file\n", line_prefix, key, f.Path().c_str());
        return false;
    }
    *out = value;
    printf("%svalue at setting in %s=%d in %s file\n", line_prefix, key, value, f.Path().c_str());
    return true;
}

bool StringSetting(const gw::ConfigReader& f, const char* key, std::string* out, size_t max_len,
                   const char* line_prefix) {
    std::string value;
    bool cut = false;
    if (!f.String(key, &value, max_len, &cut)) {
        printf("%sNo '%s' setting in %s file\n", line_prefix, key, f.Path().c_str());
        return false;
    }
    // A cut text still counts as found: the notice is printed, the shortened value stored and true
    // returned.
    if (cut) {
        printf("%sSetting '%s' in %s file is longer than %zu characters: cut\n", line_prefix, key,
               f.Path().c_str(), max_len);
    }
    *out = value;
    printf("%svalue at setting in %s in %s file=%s\n", line_prefix, key, f.Path().c_str(),
           value.c_str());
    return true;
}
