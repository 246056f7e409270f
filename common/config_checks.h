// Checks that the daemons' configuration readers apply to what they take from
// a file, each with its printed warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/config_reader.h"

namespace gw {

// The text setting `key` cut to `max_chars` (the board's fields hold width - 1
// characters), with a printed warning when it had to be cut. False when
// missing or not a text.
bool TextSetting(const ConfigReader& file, const std::string& key, std::string& value,
                 size_t max_chars);

// Clamps a count read from configuration into 0..max, printing a warning
// naming the key when it had to.
int32_t ClampCount(const char* key, int32_t value, int32_t max);

// The shortest pause of a daemon's loop: a pause that would be 0 (its key
// missing, 0 or negative) is this long instead, so that no loop spins.
constexpr int32_t kLoopPauseFloorMs = 100;

// `configured` when above 0; otherwise `floor` with the printed warning
// "Warning: <daemon>: <key> is not set above 0 in <where>: the loop pauses
// <floor> <unit>" (where: the file and the root it was looked for below).
int32_t LoopPause(const char* daemon, const char* key, const std::string& board_path,
                  int32_t configured, int32_t floor, const char* unit);

// The line for a configuration file that could not be read, on standard
// output: "<daemon>: cannot read <where>; <consequence>".
void ReportUnreadableFile(const char* daemon, const std::string& board_path,
                          const std::string& consequence);

// The keys `file` was asked for and lacked, in one line after the file is
// read: "<daemon>: <where> has no K1, K2; <consequence>" (the consequence
// "those settings stay empty or 0" when none is given). Nothing when no key
// was missing or when the file was not read at all. Keys in `optional` are
// left out.
void ReportMissingKeys(const char* daemon, const ConfigReader& file,
                       const std::string& consequence = "",
                       std::initializer_list<const char*> optional = {});

// Loads `path` into `file`; when it cannot be read, ReportUnreadableFile with
// `consequence`. True when loaded.
bool LoadOrReport(ConfigReader& file, const char* daemon, const std::string& path,
                  const std::string& consequence);

// ReportMissingKeys for `file` once the reader that holds this is done with
// it, whichever way the reader leaves.
class MissingKeysReport {
  public:
    MissingKeysReport(const char* daemon, const ConfigReader& file, std::string consequence = "",
                      std::initializer_list<const char*> optional = {});
    ~MissingKeysReport();
    MissingKeysReport(const MissingKeysReport&) = delete;
    MissingKeysReport& operator=(const MissingKeysReport&) = delete;
    // What follows from the missing keys when the reader stops early.
    void Stopped(std::string consequence) { consequence_ = std::move(consequence); }

  private:
    const char* daemon_;
    const ConfigReader& file_;
    std::string consequence_;
    std::vector<std::string> optional_;
};

}  // namespace gw
