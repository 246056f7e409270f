#include "common/config_checks.h"

#include <cstdio>

namespace gw {

bool TextSetting(const ConfigReader& file, const std::string& key, std::string& value,
                 size_t max_chars) {
    bool cut = false;
    if (!file.String(key, &value, max_chars, &cut))
        return false;
    if (cut) {
        std::printf("Warning: '%s' is longer than %zu characters and is cut\n", key.c_str(),
                    max_chars);
    }
    return true;
}

int32_t ClampCount(const char* key, int32_t value, int32_t max) {
    if (value < 0) {
        std::printf("Warning: %s = %d is below 0; 0 is used\n", key, value);
        return 0;
    }
    if (value > max) {
        std::printf("Warning: %s = %d is above the limit %d; %d is used\n", key, value, max, max);
        return max;
    }
    return value;
}

}  // namespace gw
