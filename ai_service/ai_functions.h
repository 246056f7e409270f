// The analog input service's weekday test and log file.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "common/kits/io_service_functions.h"
#include "common/time_utils.h"

namespace gw::ai {

constexpr const char* kLogDir = "/tmp/Log/Tamsel/";
constexpr const char* kLogFile = "/tmp/Log/Tamsel/TamselLog.txt";
constexpr const char* kLogrotateConfig = "/etc/logrotate.d/TamselLogrotateConfig";

// 0 Monday .. 6 Sunday of a Gregorian date (month 1-12), by the Julian day
// number.
int GetWeekDayNumber(int year, int month, int day);
// 1 when `local` falls on `weekday` (0 Monday .. 6 Sunday), else 0; prints
// the date and the weekday's name.
int MatchDayDependencyAt(int weekday, const struct tm& local);
int MatchDayDependency(int weekday);

// Makes the service's log file "/tmp/Log/Tamsel/TamselLog.txt" with
// logrotate on TamselLogrotateConfig (the directory made first).
void SetUpTamselLog();
// One line "[<stamp>]:<message>" in the service's log: the I/O services' writer.

}  // namespace gw::ai
