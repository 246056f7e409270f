// A fresh, short directory under /tmp standing in for the board's root file
// system, named by GATEWAY_ROOT while the object lives.
//
// Every fixed path a daemon uses goes through the root prefix, so a test that
// sets GATEWAY_ROOT to a scratch tree touches nothing of the real /root,
// /tmp/Log, /velm or /etc. The name stays short (/tmp/gwXXXXXX): UNIX socket
// paths made inside it must fit in 107 bytes. The destructor restores
// GATEWAY_ROOT and removes the tree.
#pragma once

#include <optional>
#include <string>

#include "tests/core/files.h"

namespace gwtest {

class ScratchRoot {
  public:
    // Makes the directory (mode 0755, like a board's root) and sets
    // GATEWAY_ROOT to it. On failure Dir() is empty and GATEWAY_ROOT is left
    // alone.
    ScratchRoot();
    ~ScratchRoot();
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    // The root directory, e.g. "/tmp/gwA1b2C3" (no trailing slash).
    const std::string& Dir() const { return dir_; }

    // Where a board path lives in this tree: Path("/tmp/networkstatus") ->
    // "<root>/tmp/networkstatus". A path without a leading '/' is taken as
    // relative to the root all the same.
    std::string Path(const std::string& board_path) const;

    // Writes a board file (parents created) with `mode`; false on failure.
    bool Write(const std::string& board_path, const std::string& text, unsigned mode = 0644) const;
    // The whole content of a board file, or "<missing>".
    std::string Read(const std::string& board_path) const;
    // True when the board path exists (a dangling symlink counts).
    bool Exists(const std::string& board_path) const;
    // Creates a board directory and its parents.
    bool MakeDirs(const std::string& board_path) const;

  private:
    std::string dir_;
    std::optional<std::string> saved_root_;
};

}  // namespace gwtest
