// Small file-system helpers: directory test and sysfs writes without a shell.
// Every path is a board path and goes through RootPath().
#pragma once

#include <string>

// 1 when `path` is a directory that can be opened, -1 when it does not exist,
// -2 when it exists but cannot be opened as a directory. No messages.
int CheckDirectoryExists(const char* path);

// "echo <text> > <path>" without a shell: opens the file for writing
// (created when missing, truncated) and writes `text` followed by a newline.
// Returns 0 when the whole text was written, -1 otherwise (errno tells why).
int EchoToFile(const std::string& path, const std::string& text);
