/*
 * Parses one libconfig file and answers integer and string lookups from it, printing the outcome
 * of each lookup. Load has to succeed first: until then a lookup takes the missing-key path
 * without asking libconfig. The parsed settings live as long as the object.
 */
#include "collector/config_file.h"

#include <cctype>
#include <cstdio>

#include "common/root_path.h"

CorvaneConfigFile::CorvaneConfigFile() {
    config_init(&cfg_);
}

CorvaneConfigFile::~CorvaneConfigFile() {
    config_destroy(&cfg_);
}

bool CorvaneConfigFile::Load(const std::string& path) {
    // Kept even when parsing fails, so that later missing-key lines can still name the file.
    path_ = path;
    std::string real = RootPath(path);
    if (config_read_file(&cfg_, real.c_str()) != CONFIG_TRUE) {
        const char* file = config_error_file(&cfg_);
        const char* text = config_error_text(&cfg_);
        fprintf(stderr, "%s:%d - %s\n", file ? file : real.c_str(), config_error_line(&cfg_),
                text ? text : "file I/O error");
        loaded_ = false;
        return false;
    }
    loaded_ = true;
    return true;
}

bool CorvaneConfigFile::Int(const char* key, int32_t* out, const char* line_prefix) {
    int value = 0;
    // A setting of another type, such as a quoted "5", fails the lookup too and is reported as
    // missing.
    if (!loaded_ || config_lookup_int(&cfg_, key, &value) != CONFIG_TRUE) {
        printf("%sNo '%s' setting in %s file\n", line_prefix, key, path_.c_str());
        return false;
    }
    *out = value;
    printf("%svalue at setting in %s=%d in %s file\n", line_prefix, key, value, path_.c_str());
    return true;
}

bool CorvaneConfigFile::String(const char* key, std::string* out, size_t max_len,
                               const char* line_prefix) {
    const char* value = nullptr;
    if (!loaded_ || config_lookup_string(&cfg_, key, &value) != CONFIG_TRUE || value == nullptr) {
        printf("%sNo '%s' setting in %s file\n", line_prefix, key, path_.c_str());
        return false;
    }
    // The looked-up text belongs to cfg_, so it is copied before cutting: with max_len 99, a
    // 120-byte value keeps its first 99 bytes.
    std::string v(value);
    if (v.size() > max_len) {
        printf("%sSetting '%s' in %s file is longer than %zu characters: cut\n", line_prefix, key,
               path_.c_str(), max_len);
        v.resize(max_len);
    }
    *out = v;
    printf("%svalue at setting in %s in %s file=%s\n", line_prefix, key, path_.c_str(), v.c_str());
    return true;
}

bool IsPlainIdentifier(const std::string& name) {
    if (name.empty())
        return false;
    // The cast keeps bytes above 127 from reaching isalpha as negative values, which is undefined.
    // "a1" passes, "1a" stops here.
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}
