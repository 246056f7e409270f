// The analog service's configuration: the shipped files, the keys read only
// where they apply, and the start-up bounds and warnings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "ai_service/ai_config.h"
#include "ai_service/ai_functions.h"

namespace {

using namespace gw::ai;

std::string Shipped(const char* name) {
    // The name is appended without a separator, so GW_AI_CONFIG_DIR has to end with a slash.
    return std::string(GW_AI_CONFIG_DIR) + name;
}

TEST(AnalogConfig, ShippedFilesGiveTwoWorkingInputs) {
    IOPubConfig c;
    // All five readers fill the same structure and the checks below draw on several of them, so
    // the test stops at the first file that cannot be read.
    ASSERT_EQ(ReadInputConfigWeb(c, Shipped("TamselAppWebConfig.cfg")), 0);
    ASSERT_EQ(ReadInputConfig(c, Shipped("TamselAppConfig.cfg")), 0);
    ASSERT_EQ(ReadGenericConfig(c, Shipped("TamselAppGeneric.cfg")), 0);
    ASSERT_EQ(ReadTopicsConfig(c, Shipped("TamselAppTopics.cfg")), 0);
    ASSERT_EQ(TamselSensorMaintenanceConfig(c, Shipped("TamselAppMaintenance.cfg")), 0);
    EXPECT_EQ(c.ui16_NoOfInput, 2);
    // The reader derives the release levels from threshold and hysteresis. The exact comparison
    // works because 19.0 and 4.5 have exact binary forms.
    EXPECT_EQ(c.InputConfig[0].f32_InputUpperSubValue, 19.0);  // 20 - 1
    EXPECT_EQ(c.InputConfig[0].f32_InputLowerAddedValue, 4.5);
    EXPECT_EQ(c.InputConfig[1].f32_InputUpperSubValue, 0.0);  // alarm keys not read
    EXPECT_EQ(c.InputConfig[1].i32_ChannelNumber, 2);
    EXPECT_EQ(ConversionOf(c.AISensorMaintenanceConfig[0]), Conversion::kCurrent);
    EXPECT_EQ(ConversionOf(c.AISensorMaintenanceConfig[1]), Conversion::kVoltage);
    EXPECT_EQ(c.MqttTopics.ui16_NumofSubscribeTopics, 5);
    EXPECT_EQ(c.MqttTopics.i8_PeriodicPublishTopic, "IOCard1/K736/A/AIOData");
    EXPECT_EQ(c.MqttTopics.i8_AIOAlarmPublishTopic, "IOCard1/K736/A/AIOAlarm");
    EXPECT_TRUE(CheckConfig(c).empty());
}

TEST(AnalogConfig, CountsAreBoundedAndDoubtfulSettingsReported) {
    // mkstemp writes the real name over the six X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/gwaicfgXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Both inputs carry the same upper threshold and hysteresis and differ in AlarmActiveState, so
    // the checks show that the keys are read for input 2 alone. The time "8:5" lacks leading zeros
    // and seconds; it must come out as 08:05:00.
    std::ofstream(name) << "NoOfAInput = 3; AInputBurstMode = 1;\n"
                           "AInput1Enable = 1; AInput1AlarmActiveState = 0;\n"
                           "AInput1UpperThreshold = 20; AInput1UpperHysteresis = 1;\n"
                           "AInput2Enable = 1; AInput2AlarmActiveState = 1;\n"
                           "AInput2UpperThreshold = 20; AInput2UpperHysteresis = 1;\n"
                           "AInput2TimeDependency = 1; AInput2HolidayCheckStartTime = \"8:5\";\n";
    IOPubConfig c;
    ASSERT_EQ(ReadInputConfigWeb(c, name), 0);
    unlink(name);
    EXPECT_EQ(c.InputConfig[0].f32_InputUpperAlarmThreshold, 0.0);  // alarm off: not read
    EXPECT_EQ(c.InputConfig[1].f32_InputUpperSubValue, 19.0);       // integers taken as reals
    EXPECT_EQ(c.InputConfig[1].HolidayCheckStartTime.ui8_Hour, 8);
    EXPECT_EQ(c.InputConfig[1].HolidayCheckStartTime.ui8_Minute, 5);
    EXPECT_EQ(c.InputConfig[1].HolidayCheckStartTime.ui8_Second, 0);

    c.InputConfig[0].i32_InputRange = 2;
    c.InputConfig[1].i32_InputRange = 3;
    c.AISensorMaintenanceConfig[0].InputType = "current_mA";  // CurDevResistance 0
    c.ui32_NoofAISamplesTosend = 300;
    // CheckConfig corrects the structure as well as reporting: the input count drops from 3 to 2
    // and the samples from 300 to 94, since 1700 / 18 is 94.4 and 95 samples would need 1710
    // characters.
    const std::vector<std::string> lines = CheckConfig(c);
    EXPECT_EQ(c.ui16_NoOfInput, 2);
    EXPECT_EQ(c.ui32_NoofAISamplesTosend, 94u);  // 9 characters x 2 inputs x 94 fits 1700
    // This must stop the test on a mismatch, because the lines are then indexed. The indexes rest
    // on the report order, so a new warning ahead of them shifts them.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("CurDevResistance is 0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("2 mV per count"), std::string::npos) << lines[2];
}

// Monday is 0 and Sunday 6, unlike tm_wday in struct tm, where Sunday is 0. The January date
// covers a month that many weekday formulas count with the year before.
TEST(AnalogConfig, WeekdaysRunFromMonday) {
    EXPECT_EQ(GetWeekDayNumber(2024, 3, 3), 6);  // a Sunday
    EXPECT_EQ(GetWeekDayNumber(2024, 3, 4), 0);
    EXPECT_EQ(GetWeekDayNumber(2024, 3, 2), 5);
    EXPECT_EQ(GetWeekDayNumber(2000, 1, 1), 5);
}

}  // namespace
