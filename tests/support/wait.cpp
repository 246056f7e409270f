#include "tests/support/wait.h"

#include <sys/stat.h>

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
    return std::string(GW_BIN_DIR) + "/" + name;
}

std::string SourcePath(const std::string& relative) {
    return std::string(GW_SOURCE_DIR) + "/" + relative;
}

}  // namespace gwtest
