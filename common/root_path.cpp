#include "common/root_path.h"

#include <cstdlib>

std::string GatewayRoot() {
    const char* env = std::getenv("GATEWAY_ROOT");
    if (env == nullptr) {
        return std::string();
    }
    std::string root(env);
    while (!root.empty() && root.back() == '/') {
        root.pop_back();
    }
    return root;  // "" also for "/" (the board's own root)
}

std::string RootPath(const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return path;
    }
    const std::string root = GatewayRoot();
    if (root.empty()) {
        return path;
    }
    // Already below the root: leave it, so that a path never gets the prefix twice.
    if (path == root || path.compare(0, root.size() + 1, root + "/") == 0) {
        return path;
    }
    return root + path;
}
