// Input conditioning, records and message parsing of the digital service.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dio_service/dio_messages.h"
#include "dio_service/dio_records.h"
#include "dio_service/input_conditioning.h"

namespace {

using namespace gw::dio;

struct timespec g_now;
struct timespec FakeClock() {
    return g_now;
}

// The activation and the release filter each hold back their own level for
// their own time, for either active state: a level that returns before the
// time never shows; one that holds shows once the time is up.
TEST(DioConditioning, DebounceArmsDisarmsAndCompletes) {
    struct Step {
        long ms;
        uint8_t current;
        uint8_t filtered;
    };
    const struct Case {
        const char* what;
        uint8_t active_state;
        uint32_t activation_ms;
        uint32_t release_ms;
        uint8_t rest;
        std::vector<Step> steps;
    } cases[] = {
        {"active high, activation 500 ms",
         1,
         500,
         0,
         '0',
         {{0, '1', '0'}, {300, '0', '0'}, {400, '1', '0'}, {899, '1', '0'}, {900, '1', '1'}}},
        // The release takes longer than the activation.
        {"active high, activation 500 ms, release 1200 ms",
         1,
         500,
         1200,
         '0',
         {{0, '1', '0'},
          {500, '1', '1'},
          {1000, '0', '1'},
          {1700, '0', '1'},
          {2199, '0', '1'},
          {2200, '0', '0'}}},
        // The release is shorter than the activation.
        {"active low, activation 300 ms, release 100 ms",
         0,
         300,
         100,
         '1',
         {{0, '0', '1'}, {300, '0', '0'}, {1000, '1', '0'}, {1099, '1', '0'}, {1100, '1', '1'}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        InputPubConfig c;
        c.ui16_NoOfInput = 1;
        c.Input[0].ui8_InputEnable = 1;
        c.Input[0].ui8_InputAlarmActiveState = k.active_state;
        c.Input[0].ui32_InputAlarmActiveFilterTime = k.activation_ms;
        c.Input[0].ui32_InputAlarmDeActiveFilterTime = k.release_ms;
        FilterState f[kMaxInputs];
        uint8_t old[1] = {k.rest};
        for (const Step& s : k.steps) {
            g_now.tv_sec = s.ms / 1000;
            g_now.tv_nsec = (s.ms % 1000) * 1000000;
            uint8_t current[1] = {s.current};
            uint8_t filtered[1] = {s.current};
            InputFilterProcess(c, current, old, filtered, f, FakeClock);
            EXPECT_EQ(filtered[0], s.filtered) << s.ms;
            old[0] = filtered[0];
        }
    }
}

TEST(DioConditioning, DayRuleAndMask) {
    InputPubConfig c;
    c.ui16_NoOfInput = 2;
    c.ui16_NoOfHolidays = 1;
    for (InputConfig& in : c.Input) {
        in.ui8_InputEnable = 1;
        in.ui8_DayDependency = 1;
        in.ui8_MaskValue = 1;
    }
    c.Input[0].ui8_InputAlarmActiveState = 1;
    c.Input[0].InputAlarmHolidayIgnore = {124, 12, 25};
    struct tm day {};
    day.tm_year = 124;
    day.tm_mon = 11;
    day.tm_mday = 24;  // a working day: both ignored and masked to inactive
    SetDayDependentInputIgnoreFlag(c, day);
    SetActualInputIgnoreFlag(c);
    uint8_t current[2] = {'1', '0'};
    MaskInputValue(c, current);
    EXPECT_EQ(std::string(current, current + 2), "01");
    day.tm_mday = 25;  // the holiday: neither is ignored
    SetDayDependentInputIgnoreFlag(c, day);
    SetActualInputIgnoreFlag(c);
    current[0] = '1';
    current[1] = '0';
    MaskInputValue(c, current);
    EXPECT_EQ(std::string(current, current + 2), "10");
}

TEST(DioRecords, ValuesAndReplies) {
    InputPubData data;
    const uint8_t states[4] = {'1', '0', kUnusedInput, '1'};
    EXPECT_EQ(JoinValues(states, 4, false), "1-0-8-1");
    EXPECT_EQ(JoinValues(states, 4, true), "9-9-9-9");
    // Plain mode: an input without a last state yet keeps its place.
    data.InputState[0] = {'0', 1, ""};
    EXPECT_EQ(DigitalRecordValues(data, states, 4, false, false), "0-0-8-1");
    EXPECT_EQ(RequestStatus(data, 1, 4, false), 48);
    EXPECT_EQ(RequestStatus(data, 0, 4, false), 8);
    EXPECT_EQ(RequestStatus(data, 5, 4, false), 8);
    // Duplicate only with the same time and the same values.
    data.ui8_ReadTimeStamp_old = "01/05/2024 10:00:00";
    data.ui8_ValuesField_old = "1-0";
    EXPECT_TRUE(IsDuplicateEventRecord(data, "01/05/2024 10:00:00", "1-0"));
    EXPECT_FALSE(IsDuplicateEventRecord(data, "01/05/2024 10:00:00", "0-0"));
}

TEST(DioMessages, StrictParsing) {
    EXPECT_TRUE(IsDoControlMessage("<,2,1,1,0,>"));
    EXPECT_FALSE(IsDoControlMessage("<,0,1,0,>"));
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/IREQ/DIOControlData"), TopicKind::kControl);
    EXPECT_EQ(ClassifyTopic("IOCard1/K736/C/AppDataReqAlarm"), TopicKind::kAppDataRequest);
}

}  // namespace
