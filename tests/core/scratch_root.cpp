#include "tests/core/scratch_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace gwtest {

ScratchRoot::ScratchRoot() {
    char templ[] = "/tmp/gwXXXXXX";
    if (::mkdtemp(templ) == nullptr)
        return;
    dir_ = templ;
    // mkdtemp makes it 0700; keep the tree readable like a board's root.
    ::chmod(dir_.c_str(), 0755);
    if (const char* old = std::getenv("GATEWAY_ROOT"))
        saved_root_ = old;
    ::setenv("GATEWAY_ROOT", dir_.c_str(), 1);
}

ScratchRoot::~ScratchRoot() {
    if (dir_.empty())
        return;
    if (saved_root_) {
        ::setenv("GATEWAY_ROOT", saved_root_->c_str(), 1);
    } else {
        ::unsetenv("GATEWAY_ROOT");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string ScratchRoot::Path(const std::string& board_path) const {
    if (board_path.empty())
        return dir_;
    return board_path[0] == '/' ? dir_ + board_path : dir_ + "/" + board_path;
}

bool ScratchRoot::Write(const std::string& board_path, const std::string& text,
                        unsigned mode) const {
    return !dir_.empty() && WriteFileText(Path(board_path), text, mode);
}

std::string ScratchRoot::Read(const std::string& board_path) const {
    return ReadWholeFile(Path(board_path));
}

bool ScratchRoot::Exists(const std::string& board_path) const {
    struct stat st;
    return !dir_.empty() && ::lstat(Path(board_path).c_str(), &st) == 0;
}

bool ScratchRoot::MakeDirs(const std::string& board_path) const {
    return !dir_.empty() && gwtest::MakeDirs(Path(board_path));
}

}  // namespace gwtest
