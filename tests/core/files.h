// Small file helpers shared by the unit and the integration tests.
#pragma once

#include <optional>
#include <string>

namespace gwtest {

// Whole contents of a file; std::nullopt when it cannot be opened.
std::optional<std::string> ReadFileText(const std::string& path);

// Whole contents of a file; "<missing>" when it cannot be opened (reads well
// in an expectation's failure message).
std::string ReadWholeFile(const std::string& path);

// Replaces the file's contents (creating parent directories) and sets `mode`.
// Returns false and leaves errno set on failure.
bool WriteFileText(const std::string& path, const std::string& text, unsigned mode = 0644);

// Creates `path` and its missing parents (like mkdir -p). True when it exists.
bool MakeDirs(const std::string& path, unsigned mode = 0755);

// How often `needle` stands in `haystack` (0 for an empty needle).
int CountOccurrences(const std::string& haystack, const std::string& needle);

}  // namespace gwtest
