/*
 * Creates a temporary tree, maps test file names into it and deletes it when the object ends. The
 * file operations go through Path, which refuses to work without a directory, and ScratchRoot
 * additionally points GATEWAY_ROOT at the tree and puts the old value back.
 */
#include "tests/core/scratch_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace gwtest {

ScratchDir::ScratchDir() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char templ[] = "/tmp/gwXXXXXX";
    if (::mkdtemp(templ) != nullptr)
        dir_ = templ;
}

ScratchDir::~ScratchDir() {
    if (dir_.empty())
        return;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::Path(const std::string& name) const {
    // Without the directory the name would be a path of this machine's own
    // file system: nothing the test may touch.
    if (dir_.empty())
        throw std::runtime_error("no scratch directory for " + name);
    if (name.empty())
        return dir_;
    // "/tmp/x" and "tmp/x" both become "<dir>/tmp/x".
    return name[0] == '/' ? dir_ + name : dir_ + "/" + name;
}

std::string ScratchDir::File(const std::string& name, const std::string& text,
                             unsigned mode) const {
    const std::string path = Path(name);
    if (!WriteFileText(path, text, mode))
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    return path;
}

bool ScratchDir::Write(const std::string& name, const std::string& text, unsigned mode) const {
    // Testing dir_ first keeps Path from throwing, so a missing directory gives false here.
    return !dir_.empty() && WriteFileText(Path(name), text, mode);
}

std::string ScratchDir::Read(const std::string& name) const {
    return dir_.empty() ? "<missing>" : ReadWholeFile(Path(name));
}

bool ScratchDir::Exists(const std::string& name) const {
    struct stat st;
    // lstat looks at the link itself, not at its target.
    return !dir_.empty() && ::lstat(Path(name).c_str(), &st) == 0;
}

bool ScratchDir::MakeDirs(const std::string& name) const {
    // The qualifier is needed: inside the class the plain name means this member.
    return !dir_.empty() && gwtest::MakeDirs(Path(name));
}

bool ScratchDir::Remove(const std::string& name) const {
    // Never the directory itself: that goes with the object.
    if (dir_.empty() || name.find_first_not_of('/') == std::string::npos)
        return false;
    std::error_code ec;
    std::filesystem::remove_all(Path(name), ec);
    // Removing an absent name is no error, so it returns true.
    return !ec && !Exists(name);
}

ScratchRoot::ScratchRoot() {
    if (Dir().empty())
        return;
    // mkdtemp makes it 0700; keep the tree readable like a board's root.
    ::chmod(Dir().c_str(), 0755);
    // The value is copied because the setenv below may invalidate the pointer from getenv.
    if (const char* old = std::getenv("GATEWAY_ROOT"))
        saved_root_ = old;
    ::setenv("GATEWAY_ROOT", Dir().c_str(), 1);
}

ScratchRoot::~ScratchRoot() {
    if (Dir().empty())
        return;
    // A variable that was set but empty is restored as empty; only one that was unset before is
    // removed.
    if (saved_root_) {
        ::setenv("GATEWAY_ROOT", saved_root_->c_str(), 1);
    } else {
        ::unsetenv("GATEWAY_ROOT");
    }
}

}  // namespace gwtest
