// The bounded waits and file helpers of the test core, and where the built
// programs and the source tree are, for the integration tests.
#pragma once

#include <string>

#include "tests/core/files.h"
#include "tests/core/wait.h"

namespace gwtest {

// Waits until `path` exists (any file type; a dangling symlink does not count).
bool WaitForFile(const std::string& path, milliseconds timeout = kMustCome);

// Full path of a built executable: GW_BIN_DIR "/" name, or, when the
// environment variable GW_TARGET_BIN_DIR names the board build's bin
// directory and the program is there, that one (see Process::Start).
std::string BinPath(const std::string& name);

// Full path of a file in the source tree: GW_SOURCE_DIR "/" relative.
std::string SourcePath(const std::string& relative);

}  // namespace gwtest
