// DIOStatus.txt: the raw levels of the configured inputs as last read, in
// input order, joined by "," with no line end ("0,1,1,0"). Written whole
// (a temporary file renamed over it, one writer at a time), so a power cut or
// two writing threads never leave it empty or half written; read once at
// start to restore the previous states.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "dio_service/dio_types.h"

namespace gw::dio {

// "c1,c2,...,cn" of the first `count` raw levels.
std::string StatusText(const uint8_t* raw, int count);

class StatusFile {
  public:
    explicit StatusFile(std::string board_path) : path_(std::move(board_path)) {}

    // Replaces the file with the text of `raw`. True when it was written;
    // "Could not open file" when it could not be.
    bool Write(const uint8_t* raw, int count);

    // The first line of the file (at most 19 characters); std::nullopt when
    // it is absent, empty or unreadable.
    std::optional<std::string> Read() const;

  private:
    std::string path_;
    std::mutex write_mutex_;  // one writer at a time: the loop or the control handler
};

// The old states restored from the status text: the first character of each
// of at most kMaxInputs comma-separated tokens, inverted for an active-high
// input as its readings are, so that an unchanged input shows no change.
void RestoreOldStates(const std::string& text, const InputPubConfig& config, uint8_t* old);

}  // namespace gw::dio
