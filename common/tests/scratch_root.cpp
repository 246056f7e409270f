/*
 * Gives a test a temporary directory that stands in for the board's root. The constructor creates
 * it and points GATEWAY_ROOT at it; the destructor restores the earlier setting and deletes the
 * tree. As the environment is shared by the whole process, nested objects must be destroyed in
 * reverse order of creation.
 */
#include "common/tests/scratch_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ScratchRoot::ScratchRoot() {
    char templ[] = "/tmp/gwcXXXXXX";
    if (mkdtemp(templ) != nullptr) {
        dir_ = templ;
    }
    const char* old = std::getenv("GATEWAY_ROOT");
    // Kept apart from the value so that a variable that was set but empty is not unset afterwards.
    had_root_ = old != nullptr;
    if (old != nullptr) {
        // Copied before the setenv below, which may invalidate the pointer from getenv.
        saved_root_ = old;
    }
    setenv("GATEWAY_ROOT", dir_.c_str(), 1);
}

ScratchRoot::~ScratchRoot() {
    if (had_root_) {
        setenv("GATEWAY_ROOT", saved_root_.c_str(), 1);
    } else {
        unsetenv("GATEWAY_ROOT");
    }
    // dir_ is empty when mkdtemp failed, and then there is nothing to delete. The error_code
    // overload reports failures without throwing from the destructor.
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool ScratchRoot::Write(const std::string& board_path, const std::string& text) const {
    const std::filesystem::path full(Path(board_path));
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A marker rather than an empty string, so that a missing file and an empty one compare
        // differently.
        return "<missing>";
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ScratchRoot::Read(const std::string& board_path) const {
    return ReadWholeFile(Path(board_path));
}

bool ScratchRoot::Exists(const std::string& board_path) const {
    struct stat st;
    // lstat also finds a symbolic link whose target is gone.
    return lstat(Path(board_path).c_str(), &st) == 0;
}
