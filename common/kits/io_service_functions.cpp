/*
 * Compares day-first stamps, tests a time of day against a window and takes apart data requests.
 * Both stamps are split by SplitNumbers into six numbers, most significant first, so that one loop
 * can order them. The window test turns times into seconds of the day; GetTimeRange only adds the
 * local clock to GetTimeRangeAt, which can therefore be called with a fixed time.
 */
#include "common/kits/io_service_functions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "common/number_parse.h"
#include "common/trace.h"
#include "common/visible_text.h"

namespace gw::iosvc {

namespace {

constexpr const char* kModule = "GenericFunctions";

bool LocalNow(struct tm* local) {
    const time_t now = time(nullptr);
    return now != static_cast<time_t>(-1) && localtime_r(&now, local) != nullptr;
}

// year, month, day, hour, minute, second of a day-first stamp.
void StampParts(const char* stamp, int32_t parts[6]) {
    const std::string text = stamp != nullptr ? stamp : "";
    const size_t blank = text.find(' ');
    const std::string date = text.substr(0, blank);
    const std::string time = blank == std::string::npos ? "" : text.substr(blank + 1);
    int32_t dmy[3];
    SplitNumbers(date, '/', dmy, 3);
    // Swaps the order: "05/03/2024 10:20:30" becomes 2024, 3, 5, 10, 20, 30.
    parts[0] = dmy[2];
    parts[1] = dmy[1];
    parts[2] = dmy[0];
    SplitNumbers(time, ':', parts + 3, 3);
}

int SecondOfDay(int hour, int minute, int second) {
    return hour * 3600 + minute * 60 + second;
}

}  // namespace

int CompareTimeSlots(const char* first, const char* second) {
    TRACE_START(kModule);
    int32_t a[6];
    int32_t b[6];
    StampParts(first, a);
    StampParts(second, b);
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        std::printf("Start and End Days both Equal\n");
        std::printf("Compare For Start and End Times \n");
    }
    int result = 0;
    // The first difference decides. For 01/04/2024 against 31/03/2024 the years match and month 4
    // beats 3, giving 1 although the day is smaller.
    for (int k = 0; k < 6 && result == 0; ++k) {
        if (a[k] != b[k]) {
            result = a[k] > b[k] ? 1 : -1;
        }
    }
    if (result != 1 && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        std::printf("Start and End Times both Equal or Start is lesser than End Times\n");
    }
    TRACE_END(kModule);
    return result;
}

int GetTimeRangeAt(const TimeOfDay& start, const TimeOfDay& stop, const struct tm& now) {
    TRACE_START(kModule);
    const int from = SecondOfDay(start.ui8_Hour, start.ui8_Minute, start.ui8_Second);
    const int to = SecondOfDay(stop.ui8_Hour, stop.ui8_Minute, stop.ui8_Second);
    std::printf("ui8_StartTimeGreaterFlag = %d\n", from > to ? 1 : 0);
    std::printf("ui8_EndTimeGreaterFlag = %d\n", from < to ? 1 : 0);
    // Equal ends could mean an empty window or a whole day, so they are refused before the test.
    if (from == to) {
        std::printf(
            "Error: Both start and end times are same\n start and end times must be different\n");
        TRACE_END(kModule);
        return 0;
    }
    std::printf("Current time:%d:%d:%d\n", now.tm_hour, now.tm_min, now.tm_sec);
    const int at = SecondOfDay(now.tm_hour, now.tm_min, now.tm_sec);
    int inside = 0;
    if (from > to) {
        std::printf("Start Time > End Time\n");
        // Past midnight either side is enough: from 22:00:00 (79200) to 06:00:00 (21600), 23:00:00
        // (82800) is inside and 12:00:00 (43200) is outside.
        inside = (at >= from || at <= to) ? 1 : 0;
    } else {
        std::printf("Start Time < End Time\n");
        inside = (at >= from && at <= to) ? 1 : 0;
    }
    std::printf("i32_RetVal = %d\n", inside);
    TRACE_END(kModule);
    return inside;
}

int GetTimeRange(const TimeOfDay& start, const TimeOfDay& stop) {
    struct tm local;
    if (!LocalNow(&local)) {
        const int err = errno;
        std::fprintf(stderr, "FILE:%s:LINE:%d:FUNCTION:%s: => Error: localtime : %s : %d\n",
                     kModule, __LINE__, __func__, std::strerror(err), err);
        // An unreadable clock gives the same answer as a time outside the window.
        return 0;
    }
    return GetTimeRangeAt(start, stop, local);
}

AppDataRequest ShowAppDataRequest(const std::string& text, const std::vector<int32_t>& numbers) {
    std::printf("AppDataReq payload : %s\n", gw::VisibleText(text).c_str());
    AppDataRequest request;
    // Numbers beyond the second are ignored, and a missing one leaves the 0 from the struct.
    if (numbers.size() >= 1) {
        request.app_id = numbers[0];
    }
    if (numbers.size() >= 2) {
        request.request_id = numbers[1];
    }
    std::printf("appid : %d and reqid : %d\n", request.app_id, request.request_id);
    return request;
}

// `out` must have room for `count` numbers; each of them is written, even when the text runs out.
void SplitNumbers(const std::string& text, char separator, int32_t* out, int count) {
    size_t begin = 0;
    for (int k = 0; k < count; ++k) {
        out[k] = 0;
        // After the last part, begin is one past the text's size, where substr would throw.
        // "12:30" with count 3 gives 12 and 30, then begin is 6 against size 5 and the third stays
        // 0.
        if (begin > text.size()) {
            continue;
        }
        size_t end = text.find(separator, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        out[k] = gw::StrToLong32(text.substr(begin, end - begin).c_str(), nullptr, 10);
        begin = end + 1;
    }
}

}  // namespace gw::iosvc
