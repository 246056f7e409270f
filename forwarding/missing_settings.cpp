/*
 * Gathers the names of missing settings and prints them in one closing line per file, then empties
 * the list for the next file.
 */
#include "forwarding/missing_settings.h"

#include <cstdio>

#include "common/root_path.h"

namespace gw::fwd {

void MissingSettings::Add(const std::string& key) {
    std::printf("No '%s' setting in configuration file\n", key.c_str());
    keys_.push_back(key);
}

void MissingSettings::Report(const std::string& board_path) {
    if (keys_.empty()) {
        return;
    }
    std::string keys;
    for (const std::string& key : keys_) {
        // The separator precedes each key but the first, giving "A, B".
        keys += (keys.empty() ? "" : ", ") + key;
    }
    std::printf("%s: %s has no %s; %s %s\n", app_.c_str(), WhereLooked(board_path).c_str(),
                keys.c_str(), keys_.size() == 1 ? "that setting stays" : "those settings stay",
                stays_.c_str());
    keys_.clear();
}

}  // namespace gw::fwd
