// Fresh scratch directories under /tmp for the tests' files.
//
// ScratchDir is a plain folder of files a test writes and reads back; it
// leaves the environment alone, so the code under test still sees the board's
// own paths. ScratchRoot is a ScratchDir that also stands in for the board's
// root file system: GATEWAY_ROOT names it while the object lives.
//
// Every fixed path a daemon uses goes through the root prefix, so a test that
// sets GATEWAY_ROOT to a scratch tree touches nothing of the real /root,
// /tmp/Log, /velm or /etc. The name stays short (/tmp/gwXXXXXX): UNIX socket
// paths made inside it must fit in 107 bytes. The destructor removes the tree
// (after ScratchRoot has restored GATEWAY_ROOT).
#pragma once

#include <optional>
#include <string>

#include "tests/core/files.h"

namespace gwtest {

class ScratchDir {
  public:
    // Makes the directory (mode 0700, as mkdtemp leaves it). On failure Dir()
    // is empty, the writers below fail and Path() and File() throw.
    ScratchDir();
    virtual ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory, e.g. "/tmp/gwA1b2C3" (no trailing slash).
    const std::string& Dir() const { return dir_; }

    // Where a name lives in this tree: Path("a/b.cfg") -> "<dir>/a/b.cfg". A
    // leading '/' is taken as relative to the directory all the same, so a
    // board path such as "/tmp/networkstatus" lands inside the tree. Throws
    // std::runtime_error when there is no directory.
    std::string Path(const std::string& name) const;

    // Writes `text` to the named file (parents created) with `mode` and
    // returns its full path. Throws std::runtime_error when the file cannot
    // be written, so a test never goes on reading a file that is not there
    // (GoogleTest reports the exception as the test's failure).
    std::string File(const std::string& name, const std::string& text, unsigned mode = 0644) const;

    // Writes a file (parents created) with `mode`; false on failure.
    bool Write(const std::string& name, const std::string& text, unsigned mode = 0644) const;
    // The whole content of a file, or "<missing>".
    std::string Read(const std::string& name) const;
    // True when the name exists (a dangling symlink counts).
    bool Exists(const std::string& name) const;
    // Creates a directory and its parents.
    bool MakeDirs(const std::string& name) const;
    // Removes the named file or tree if it is there; false when something
    // stays behind.
    bool Remove(const std::string& name) const;

  private:
    std::string dir_;
};

class ScratchRoot : public ScratchDir {
  public:
    // Opens the tree up (mode 0755, like a board's root) and sets
    // GATEWAY_ROOT to it. On failure Dir() is empty and GATEWAY_ROOT is left
    // alone.
    ScratchRoot();
    ~ScratchRoot() override;

  private:
    std::optional<std::string> saved_root_;
};

}  // namespace gwtest
