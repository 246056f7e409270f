/*
 * Wraps a libconfig tree so that callers get a plain true or false. Load parses the file first,
 * then the getters look a key up and copy its value out. A getter that returns false leaves the
 * caller's variable untouched, so a default set beforehand survives.
 */
#include "forwarding/config_file.h"

#include <cstdio>

namespace gw::fwd {

bool ConfigFile::Load(const std::string& path) {
    if (config_read_file(&config_, path.c_str()) != CONFIG_TRUE) {
        const char* file = config_error_file(&config_);
        // The file name from libconfig can be null, which %s must not receive.
        fprintf(stderr, "%s:%d - %s\n", file != nullptr ? file : path.c_str(),
                config_error_line(&config_), config_error_text(&config_));
        return false;
    }
    return true;
}

bool ConfigFile::Int(const std::string& key, int* value) const {
    config_setting_t* setting = config_lookup(&config_, key.c_str());
    // A 64-bit setting, such as one written with the L suffix, has another type and is refused
    // too.
    if (setting == nullptr || config_setting_type(setting) != CONFIG_TYPE_INT) {
        return false;
    }
    *value = config_setting_get_int(setting);
    return true;
}

bool ConfigFile::String(const std::string& key, std::string* value) const {
    const char* text = nullptr;
    config_setting_t* setting = config_lookup(&config_, key.c_str());
    if (setting == nullptr || config_setting_type(setting) != CONFIG_TYPE_STRING) {
        return false;
    }
    text = config_setting_get_string(setting);
    *value = text != nullptr ? text : "";
    return true;
}

}  // namespace gw::fwd
