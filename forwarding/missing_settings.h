// The settings a forwarder's configuration reader found missing in the file
// at work, named together with the file once the reader is done, so that an
// operator sees which file lacks what:
//   "No '<key>' setting in configuration file"            (as each is found)
//   "<app>: <where the file was read> has no <k1>, <k2>; those settings stay
//    <stays>"                                              (once, at the end)
#pragma once

#include <string>
#include <vector>

namespace gw::fwd {

class MissingSettings {
  public:
    // `app` begins the closing line; `stays` ends it ("empty or 0").
    MissingSettings(std::string app, std::string stays)
        : app_(std::move(app)), stays_(std::move(stays)) {}

    // A missing key, with its line.
    void Add(const std::string& key);
    // A missing key whose own line the reader has already printed.
    void AddQuietly(const std::string& key) { keys_.push_back(key); }
    // Forgets the keys of an earlier file.
    void Clear() { keys_.clear(); }
    // The closing line for `board_path` when a key is missing; then forgets
    // the keys.
    void Report(const std::string& board_path);

  private:
    std::string app_;
    std::string stays_;
    std::vector<std::string> keys_;
};

}  // namespace gw::fwd
