/*
 * Turns the raw input levels into one comma-joined line, replaces the status file with it and
 * reads that line back. The file holds raw levels, while RestoreOldStates conditions each one with
 * the current configuration, so the restored table compares directly with conditioned readings.
 */
#include "dio_service/status_file.h"

#include <cstdio>

#include "common/atomic_file.h"
#include "common/root_path.h"
#include "common/unique_handle.h"
#include "dio_service/input_conditioning.h"

namespace gw::dio {

std::string StatusText(const uint8_t* raw, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += static_cast<char>(raw[i]);
    }
    return text;
}

bool StatusFile::Write(const uint8_t* raw, int count) {
    const std::string text = StatusText(raw, count);
    std::lock_guard<std::mutex> lock(write_mutex_);
    gw::ReplaceStep failed = gw::ReplaceStep::kNone;
    if (!gw::ReplaceFileAtomically(RootPath(path_), text, 0644, &failed)) {
        if (failed == gw::ReplaceStep::kCreate) {
            std::printf("Could not open file\n");
        } else {
            std::printf("Could not write file %s\n", path_.c_str());
        }
        return false;
    }
    return true;
}

std::optional<std::string> StatusFile::Read() const {
    const gw::UniqueFile file(std::fopen(RootPath(path_).c_str(), "r"));
    if (!file) {
        return std::nullopt;
    }
    // Eight one-character levels with seven commas take 15 characters, which leaves room for the
    // terminating null.
    char line[20] = {};
    if (std::fgets(line, sizeof(line), file.get()) == nullptr || line[0] == '\0') {
        return std::nullopt;
    }
    return std::string(line);
}

void RestoreOldStates(const std::string& text, const InputPubConfig& config, uint8_t* old) {
    int k = 0;
    size_t begin = 0;
    while (k < kMaxInputs && begin < text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        // An empty token uses up no input: "0,,1" fills old[0] and old[1]. Entries with no token
        // keep the value they had.
        if (end > begin) {
            old[k] = ConditionRaw(config.Input[static_cast<size_t>(k)],
                                  static_cast<uint8_t>(text[begin]));
            ++k;
        }
        // After the last token this passes the end of the text, which ends the loop.
        begin = end + 1;
    }
}

}  // namespace gw::dio
