/*
 * Tells whether a date falls on a configured weekday, working from the date alone, and points the
 * log at the service's file and rotation settings.
 */
#include "ai_service/ai_functions.h"

#include <cstdio>

#include "common/log.h"
#include "common/run_command.h"
#include "common/time_utils.h"

namespace gw::ai {

int GetWeekDayNumber(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, so the leap day falls at
    // the year's end. 2024-01-01 gives a 1, y 6823, m 10 and jdn 2460311, which divides by 7
    // without rest: 0, Monday.
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    const long jdn = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
    return static_cast<int>(jdn % 7);
}

int MatchDayDependencyAt(int weekday, const struct tm& local) {
    static const char* const kNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    std::printf("%02d/%02d/%04d\n", month, local.tm_mday, year);
    const int number = GetWeekDayNumber(year, month, local.tm_mday);
    std::printf("wDayNo : %d\n", number);
    std::printf("week day is: %s\n", kNames[number]);
    return number == weekday ? 1 : 0;
}

int MatchDayDependency(int weekday) {
    const time_t now = time(nullptr);
    struct tm local;
    // Without a readable clock no day matches.
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return MatchDayDependencyAt(weekday, local);
}

void SetUpTamselLog() {
    MakeDirectories(kLogDir);
    SetLogFile(kLogFile);
    SetLogStampFunction(GetTimeStampQuiet);
    SetLogRotateConfig(kLogrotateConfig);
}

}  // namespace gw::ai
