/*
 * Wraps a libconfig file: Open parses it, after which Int and String look up settings by the names
 * Key builds. The lookups report failure through their return value and leave the caller's
 * variable unchanged.
 */
#include "meter_poller/config_file.h"

#include <cstdio>

namespace gw::meter {

ConfigFile::ConfigFile() {
    config_init(&cfg_);
}

ConfigFile::~ConfigFile() {
    config_destroy(&cfg_);
}

bool ConfigFile::Open(const std::string& path) {
    if (config_read_file(&cfg_, path.c_str()) == CONFIG_TRUE)
        return true;
    const char* file = config_error_file(&cfg_);
    // libconfig may give no file name or no text, and passing null to "%s" is undefined, hence the
    // fallbacks.
    std::fprintf(stderr, "%s:%d - %s\n", file ? file : path.c_str(), config_error_line(&cfg_),
                 config_error_text(&cfg_) ? config_error_text(&cfg_) : "file I/O error");
    return false;
}

bool ConfigFile::Int(const std::string& key, int32_t& value) const {
    config_setting_t* setting = config_lookup(&cfg_, key.c_str());
    // The type is tested first because config_setting_get_int returns 0 for a wrong type, which
    // would look like a real 0.
    if (setting == nullptr || config_setting_type(setting) != CONFIG_TYPE_INT)
        return false;
    value = static_cast<int32_t>(config_setting_get_int(setting));
    return true;
}

bool ConfigFile::String(const std::string& key, std::string& value, size_t max_chars) const {
    const char* text = nullptr;
    if (config_lookup_string(&cfg_, key.c_str(), &text) != CONFIG_TRUE || text == nullptr)
        return false;
    // The text is copied because libconfig owns the pointer and frees it with the configuration.
    value = text;
    if (value.size() > max_chars) {
        std::printf("Warning: '%s' is longer than %zu characters and is cut\n", key.c_str(),
                    max_chars);
        value.resize(max_chars);
    }
    return true;
}

std::string Key(const char* family, int n) {
    return std::string(family) + "_" + std::to_string(n);
}

std::string Key(const char* family, int n, int k) {
    return std::string(family) + "_" + std::to_string(n) + "_" + std::to_string(k);
}

int32_t ClampCount(const char* key, int32_t value, int32_t max) {
    if (value < 0) {
        std::printf("Warning: %s = %d is below 0; 0 is used\n", key, value);
        return 0;
    }
    // With a limit of 100, a value of 120 gives 100, while 100 itself passes without a warning.
    if (value > max) {
        std::printf("Warning: %s = %d is above the limit %d; %d is used\n", key, value, max, max);
        return max;
    }
    return value;
}

}  // namespace gw::meter
