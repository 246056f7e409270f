#include "common/root_path.h"

#include <cstdio>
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

bool HasParentComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string RootPath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    const std::string root = GatewayRoot();
    if (root.empty()) {
        return path;
    }
    // A relative path would be taken from wherever the daemon was started,
    // outside the tree as easily as inside it: refused like "..".
    if (path[0] != '/') {
        fprintf(stderr,
                "Refused path '%s': GATEWAY_ROOT is %s and a relative path could lead outside "
                "it\n",
                path.c_str(), root.c_str());
        return std::string();
    }
    // Below a root, ".." could climb out of the tree (a configured directory
    // such as /tmp/../../x): such a path is refused, so nothing is opened or
    // created outside the root.
    if (HasParentComponent(path)) {
        fprintf(stderr,
                "Refused path '%s': GATEWAY_ROOT is %s and a path with '..' components could "
                "lead outside it\n",
                path.c_str(), root.c_str());
        return std::string();
    }
    // Already below the root: leave it, so that a path never gets the prefix twice.
    if (path == root || path.compare(0, root.size() + 1, root + "/") == 0) {
        return path;
    }
    return root + path;
}

std::string WhereLooked(const std::string& board_path) {
    const std::string root = GatewayRoot();
    if (root.empty()) {
        return board_path + " (the board's own path; GATEWAY_ROOT is not set)";
    }
    const std::string real = RootPath(board_path);
    return (real.empty() ? board_path : real) + " (below GATEWAY_ROOT " + root + ")";
}
