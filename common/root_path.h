// The one place where the board's fixed absolute paths meet the environment.
//
// On the board every daemon opens, runs and creates files at fixed absolute
// paths (/root/..., /velm/..., /tmp/..., /etc/logrotate.d/..., /sys/class/gpio/...).
// When the environment variable GATEWAY_ROOT names a directory, every such path
// is taken below that directory instead, so that a test or a demonstration can
// lay out a whole board file system in a temporary tree.
#pragma once

#include <string>

// Returns `path` below $GATEWAY_ROOT when the variable is set (and not empty or
// "/"); returns `path` unchanged otherwise. A path that already lies below the
// root (the root itself or root + "/...") is returned unchanged, so applying
// RootPath twice is harmless. Under a root, a relative path and a path with a
// ".." component are refused: a line naming it and the root goes to standard
// error and the result is the empty text, which every opener of this tree
// refuses: open, mkdir and exec fail on it, and so do the SQLite connection
// (records/sqlite_handles.h; SQLite itself would open a private temporary
// database), the command runner and logrotate. Without a root, paths are the
// board's and never refused.
std::string RootPath(const std::string& path);

// True when one of `path`'s components is "..".
bool HasParentComponent(const std::string& path);

// The root directory in use: the value of GATEWAY_ROOT without trailing
// slashes, or an empty text when paths are the board's own.
std::string GatewayRoot();

// Where a board path is looked for, for a line that tells an operator about a
// file that could not be read: "<real path> (below GATEWAY_ROOT <root>)" or
// "<path> (the board's own path; GATEWAY_ROOT is not set)".
std::string WhereLooked(const std::string& board_path);
