/*
 * Reads the first line of two board status files, one as a number that gives the WAN state and one
 * as plain text. Each call opens its file anew, so nothing is kept between calls.
 */
#include "common/board_status.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/root_path.h"
#include "common/unique_handle.h"

WanState ReadNetworkStatusFile() {
    const gw::UniqueFile f(fopen(RootPath(kNetworkStatusFile).c_str(), "r"));
    if (!f) {
        perror("Error opening network status file");
        return WanState::kUnknown;
    }
    // Holds 9 characters and the terminator; the rest of a longer line is ignored.
    char line[10] = {};
    if (fgets(line, sizeof line, f.get()) == nullptr)
        return WanState::kUnknown;
    printf("networkstatus : %s\n", line);
    // Text that does not start with a number converts to 0 and so gives kDown.
    return strtol(line, nullptr, 10) != 0 ? WanState::kUp : WanState::kDown;
}

bool ReadModemAnalyticsLine(std::string* line, size_t max_len) {
    const gw::UniqueFile f(fopen(RootPath(kModemAnalyticsFile).c_str(), "r"));
    if (!f) {
        perror("Error opening file");
        return false;
    }
    // fgets keeps one place for the terminator, so the extra byte lets max_len characters through.
    std::vector<char> buf(max_len + 1, '\0');
    if (fgets(buf.data(), static_cast<int>(buf.size()), f.get()) == nullptr) {
        perror("Error reading file");
        return false;
    }
    line->assign(buf.data());
    return true;
}
