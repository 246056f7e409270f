// The poller's log files and time stamp.
#pragma once

#include <cstddef>
#include <string>

#include "common/visible_text.h"

namespace gw::meter {

constexpr const char* kPellmarLogDir = "/tmp/Log/Pellmar";
constexpr const char* kPellmarLogFile = "/tmp/Log/Pellmar/EnergyMeterLogrotateLog.txt";
constexpr const char* kPellmarLogRotateConfig = "/etc/logrotate.d/EnergyMeterLogrotateConfig";
constexpr const char* kComStatusLogFile = "/tmp/Log/Pellmar/COMStatusLogs.txt";

// How much of a received text (a topic, a payload, a request's copy) the
// poller prints or logs: the daemons' usual cut.
using gw::kShownReceivedChars;

// A received text as the poller prints or logs it: every byte that is not
// printable ASCII as \xNN, cut after kShownReceivedChars characters with "...".
std::string ShownReceived(const std::string& text);

// "[stamp]:text\n" into EnergyMeterLogrotateLog.txt, then logrotate.
void WriteLogRotateLog(const std::string& text);
// "[stamp]:text\n" into COMStatusLogs.txt (no logrotate, no success print).
void WriteCOMStatusLog(const std::string& text);

}  // namespace gw::meter
