// A fresh short directory under /tmp used as GATEWAY_ROOT by one test.
#pragma once

#include <string>

class ScratchRoot {
  public:
    ScratchRoot();   // mkdtemp /tmp/gwcXXXXXX, sets GATEWAY_ROOT
    ~ScratchRoot();  // restores GATEWAY_ROOT, removes the tree
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::string& Dir() const { return dir_; }
    // The real path of a board path below this root.
    std::string Path(const std::string& board_path) const { return dir_ + board_path; }
    // Writes a file (parents created); returns false on failure.
    bool Write(const std::string& board_path, const std::string& text) const;
    // The whole content of a file, or "<missing>".
    std::string Read(const std::string& board_path) const;
    bool Exists(const std::string& board_path) const;

  private:
    std::string dir_;
    std::string saved_root_;
    bool had_root_ = false;
};

// Reads a whole file by its real path; "<missing>" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
