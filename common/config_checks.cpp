/*
 * Checks settings taken from a configuration file and prints a line when one is cut, out of range,
 * unset or missing. The value checks hand back something usable, so a reader can go on after the
 * warning. Missing keys are collected by the ConfigReader as it is asked for them, so they are
 * reported after the reading, either by a direct call or by a MissingKeysReport leaving scope.
 */
#include "common/config_checks.h"

#include <cstdio>

#include "common/root_path.h"

namespace gw {

bool TextSetting(const ConfigReader& file, const std::string& key, std::string& value,
                 size_t max_chars) {
    bool cut = false;
    if (!file.String(key, &value, max_chars, &cut))
        return false;
    // A cut text still counts as found: the caller gets the shortened value, the warning and true.
    if (cut) {
        std::printf("Warning: '%s' is longer than %zu characters and is cut\n", key.c_str(),
                    max_chars);
    }
    return true;
}

// With a max of 4, -1 becomes 0 and 9 becomes 4, each with a warning; 0 and 4 themselves pass
// silently.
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

int32_t LoopPause(const char* daemon, const char* key, const std::string& board_path,
                  int32_t configured, int32_t floor, const char* unit) {
    // The floor replaces only values of 0 or less, so a configured pause of 1 is kept even when
    // the floor is 100.
    if (configured > 0)
        return configured;
    std::printf("Warning: %s: %s is not set above 0 in %s: the loop pauses %d %s\n", daemon, key,
                WhereLooked(board_path).c_str(), floor, unit);
    return floor;
}

void ReportUnreadableFile(const char* daemon, const std::string& board_path,
                          const std::string& consequence) {
    std::printf("%s: cannot read %s; %s\n", daemon, WhereLooked(board_path).c_str(),
                consequence.c_str());
}

namespace {

// ReportMissingKeys with the optional keys as texts.
void ReportMissingKeysExcept(const char* daemon, const ConfigReader& file,
                             const std::string& consequence,
                             const std::vector<std::string>& optional) {
    std::string keys;
    size_t count = 0;
    for (const std::string& key : file.MissingKeys()) {
        bool skip = false;
        for (const std::string& o : optional)
            skip = skip || key == o;
        if (skip)
            continue;
        keys += (keys.empty() ? "" : ", ") + key;
        ++count;
    }
    // Reached with 0 also when every missing key was optional, and then nothing is printed.
    if (count == 0)
        return;
    // A given consequence wins; the default wording follows the number of keys listed, not
    // counting the optional ones.
    const std::string what = !consequence.empty() ? consequence
                             : count == 1         ? "that setting stays empty or 0"
                                                  : "those settings stay empty or 0";
    std::printf("%s: %s has no %s; %s\n", daemon, WhereLooked(file.Path()).c_str(), keys.c_str(),
                what.c_str());
}

}  // namespace

// Turns the optional keys into strings so that this call and the MissingKeysReport destructor
// share one helper, which compares them by content and not by pointer.
void ReportMissingKeys(const char* daemon, const ConfigReader& file, const std::string& consequence,
                       std::initializer_list<const char*> optional) {
    ReportMissingKeysExcept(daemon, file, consequence,
                            std::vector<std::string>(optional.begin(), optional.end()));
}

bool LoadOrReport(ConfigReader& file, const char* daemon, const std::string& path,
                  const std::string& consequence) {
    if (file.Load(path))
        return true;
    ReportUnreadableFile(daemon, path, consequence);
    return false;
}

// Keeps a reference to the reader and the daemon pointer, so both must outlive this object:
// declare it after the reader. The optional keys are copied because the initializer list's array
// ends with the constructor call.
MissingKeysReport::MissingKeysReport(const char* daemon, const ConfigReader& file,
                                     std::string consequence,
                                     std::initializer_list<const char*> optional)
    : daemon_(daemon),
      file_(file),
      consequence_(std::move(consequence)),
      optional_(optional.begin(), optional.end()) {}

// The keys are fetched here and not at construction, so those asked for in between are included,
// and a consequence set by Stopped is the one printed.
MissingKeysReport::~MissingKeysReport() {
    ReportMissingKeysExcept(daemon_, file_, consequence_, optional_);
}

}  // namespace gw
