// A libconfig file opened for the collector's readers: owns the config_t,
// reports a parse failure as "%s:%d - %s\n" on standard error, and looks keys
// up with the collector's missing-key line "No '%s' setting in %s file\n".
#pragma once

#include <libconfig.h>

#include <cstdint>
#include <string>

class CorvaneConfigFile {
  public:
    CorvaneConfigFile();
    ~CorvaneConfigFile();
    CorvaneConfigFile(const CorvaneConfigFile&) = delete;
    CorvaneConfigFile& operator=(const CorvaneConfigFile&) = delete;

    // Parses the file at RootPath(path). False after printing the parse-error
    // line (the path stands in for the file name when libconfig gives none).
    bool Load(const std::string& path);
    bool Loaded() const { return loaded_; }
    const std::string& Path() const { return path_; }

    // Integer and string lookups. A found key is stored and printed; a missing
    // key prints the missing-key line (with `line_prefix` before it) and leaves
    // *out unchanged. Strings longer than `max_len` are cut with a printed line.
    bool Int(const char* key, int32_t* out, const char* line_prefix = "");
    bool String(const char* key, std::string* out, size_t max_len, const char* line_prefix = "");

  private:
    config_t cfg_;
    bool loaded_ = false;
    std::string path_;
};

// A plain SQL identifier: [A-Za-z_][A-Za-z0-9_]*.
bool IsPlainIdentifier(const std::string& name);
