// Bounded waiting and small file helpers shared by the integration tests.
//
// Tests never sleep for a fixed long time: they poll for the event they
// expect and give up after a bound, so a slow machine only costs time while a
// missing event fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace gwtest {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Polls `pred` every `step` until it returns true or `timeout` has passed.
// Returns the last result of `pred` (it is evaluated once more at the bound).
bool WaitUntil(const std::function<bool()>& pred, milliseconds timeout,
               milliseconds step = milliseconds(20));

// Waits until `path` exists (any file type; a dangling symlink does not count).
bool WaitForFile(const std::string& path, milliseconds timeout);

// Whole contents of a file; std::nullopt when it cannot be opened.
std::optional<std::string> ReadFileText(const std::string& path);

// Replaces the file's contents (creating parent directories) and sets `mode`.
// Returns false and leaves errno set on failure.
bool WriteFileText(const std::string& path, const std::string& text, unsigned mode = 0644);

// Creates `path` and its missing parents (like mkdir -p). True when it exists.
bool MakeDirs(const std::string& path, unsigned mode = 0755);

// Full path of a built executable: GW_BIN_DIR "/" name.
// How often `needle` stands in `haystack` (0 for an empty needle).
int CountOccurrences(const std::string& haystack, const std::string& needle);

std::string BinPath(const std::string& name);

// Full path of a file in the source tree: GW_SOURCE_DIR "/" relative.
std::string SourcePath(const std::string& relative);

}  // namespace gwtest
