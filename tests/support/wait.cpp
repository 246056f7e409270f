#include "tests/support/wait.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace gwtest {

bool WaitForFile(const std::string& path, milliseconds timeout) {
    return WaitUntil(
        [&] {
            struct stat st;
            return ::stat(path.c_str(), &st) == 0;
        },
        timeout);
}

std::string BinPath(const std::string& name) {
    // The board's programs under test: what the board build has comes from
    // there; what only this machine's build has (a test's own helper) stays.
    const char* target = std::getenv("GW_TARGET_BIN_DIR");
    if (target != nullptr && *target != '\0') {
        const std::string path = std::string(target) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string(GW_BIN_DIR) + "/" + name;
}

std::string SourcePath(const std::string& relative) {
    return std::string(GW_SOURCE_DIR) + "/" + relative;
}

}  // namespace gwtest
