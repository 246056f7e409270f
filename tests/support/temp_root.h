// A temporary root tree standing in for the board's file system.
//
// Every fixed path a daemon uses (/root/..., /velm/..., /tmp/..., /etc/...,
// /sys/class/gpio/..., /dev/...) is prefixed with the directory named by
// GATEWAY_ROOT. A TempRoot is the test core's ScratchRoot (a short directory
// under /tmp named by GATEWAY_ROOT, so every process started afterwards
// inherits it) filled with a copy of the repository's config/ tree (which
// mirrors the board's /) and the board directories that are created at run
// time on the board (tmp/, tmp/Log/, var/lib/logrotate/, sys/class/gpio/,
// dev/). The destructor removes the whole tree and restores GATEWAY_ROOT.
#pragma once

#include <optional>
#include <string>

#include "tests/core/scratch_root.h"

namespace gwtest {

class TempRoot {
  public:
    // Creates the tree. With `copy_config` false only the empty board
    // directories are made. Failures are reported as gtest failures (ADD_FAILURE)
    // and leave Dir() empty.
    explicit TempRoot(bool copy_config = true);
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    // The root directory, e.g. "/tmp/gwA1b2C3" (no trailing slash).
    const std::string& Dir() const { return tree_.Dir(); }

    // Where a board path lives in this tree: Path("/tmp/networkstatus") ->
    // "<root>/tmp/networkstatus". A path without a leading '/' is taken as
    // relative to the root all the same.
    std::string Path(const std::string& board_path) const { return tree_.Path(board_path); }

    // True when the board path exists in the tree.
    bool Exists(const std::string& board_path) const { return tree_.Exists(board_path); }

    // Contents of a board file; std::nullopt when it cannot be read.
    std::optional<std::string> Read(const std::string& board_path) const;

    // Writes a board file (parents created). Returns false on failure.
    bool Write(const std::string& board_path, const std::string& text, unsigned mode = 0644) const {
        return tree_.Write(board_path, text, mode);
    }

    // Creates a board directory and its parents.
    bool MakeDirs(const std::string& board_path) const { return tree_.MakeDirs(board_path); }

    // Sets a setting in a configuration file of the tree: the first line whose
    // key is `key` (libconfig "Key = value;" or "Key: value;" or a plain
    // "Key = value" line) gets `value` as its new value text. `value` is
    // written as given, so strings carry their quotes: SetConfigValue(f,
    // "LogFileName", "\"x.log\""), numbers do not: SetConfigValue(f, "Port",
    // "1502"). Indentation, the ';' and a trailing comment are kept. Every
    // matching line is changed (a key may appear in several groups); use
    // a more specific file if that is not wanted. When no line matches and
    // `add_if_missing` is true, "key = value;" is appended at the end of the
    // file. Returns the number of lines changed or added (0: nothing done,
    // or the file could not be read/written).
    int SetConfigValue(const std::string& board_path, const std::string& key,
                       const std::string& value, bool add_if_missing = false) const;

    // The value text of the first line setting `key` (quotes kept, ';' and
    // comment removed, blanks trimmed); std::nullopt when there is none.
    std::optional<std::string> GetConfigValue(const std::string& board_path,
                                              const std::string& key) const;

  private:
    ScratchRoot tree_;
};

}  // namespace gwtest
