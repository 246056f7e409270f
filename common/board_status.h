// Status files that other software of the board writes and the daemons read:
// the WAN state (/tmp/networkstatus, first line non-zero: up) and the modem
// details (/tmp/ModemAnalytics.txt, one comma-separated line). Both are board
// paths, taken below GATEWAY_ROOT when it is set.
#pragma once

#include <cstddef>
#include <string>

constexpr const char* kNetworkStatusFile = "/tmp/networkstatus";
constexpr const char* kModemAnalyticsFile = "/tmp/ModemAnalytics.txt";

// WAN state read from the network status file.
enum class WanState { kUnknown, kDown, kUp };

// Reads the first line of the network status file and prints it
// ("networkstatus : <line>"). kUp for a non-zero number, kDown for zero,
// kUnknown when the file cannot be opened (after perror "Error opening network
// status file") or holds no line: the caller keeps its last state then.
WanState ReadNetworkStatusFile();

// Reads the first line of the modem file (at most `max_len` characters, line
// end included) into `line`. False after perror ("Error opening file" or
// "Error reading file") when it cannot be read; `line` is unchanged then.
bool ReadModemAnalyticsLine(std::string* line, size_t max_len);
