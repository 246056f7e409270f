#include "dio_service/status_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "common/root_path.h"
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
    const std::string path = RootPath(path_);
    const std::string temporary = path + ".tmp";
    std::lock_guard<std::mutex> lock(write_mutex_);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::printf("Could not open file\n");
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        std::printf("Could not write file %s\n", path_.c_str());
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> StatusFile::Read() const {
    FILE* file = std::fopen(RootPath(path_).c_str(), "r");
    if (file == nullptr) {
        return std::nullopt;
    }
    char line[20] = {};
    const bool got = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    if (!got || line[0] == '\0') {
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
        if (end > begin) {
            old[k] = ConditionRaw(config.Input[static_cast<size_t>(k)],
                                  static_cast<uint8_t>(text[begin]));
            ++k;
        }
        begin = end + 1;
    }
}

}  // namespace gw::dio
