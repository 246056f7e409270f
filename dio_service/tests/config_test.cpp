// The digital service's configuration readers on fixture files.
#include <gtest/gtest.h>

#include <string>

#include "dio_service/dio_config.h"

namespace {

// The fixture directory is a macro supplied by the build; wrapping it in std::string makes the + a
// concatenation.
std::string Fixture(const char* name) {
    return std::string(GW_DIO_FIXTURES) + "/" + name;
}

// One record passes through all the readers, so their order matters: the enable flags have to be
// in place before ReadInputConfig, which reads the detailed keys of enabled inputs only.
TEST(DioConfig, ReadersFillTheRecord) {
    gw::dio::InputPubConfig c;
    EXPECT_EQ(gw::dio::ReadNoOfInputs(c, Fixture("KestwinAppConfigParameters.cfg")), 0);
    EXPECT_EQ(c.ui16_NoOfInput, 8);  // 12 is more than the table holds
    EXPECT_EQ(c.ui16_NoOfHolidays, 2);
    EXPECT_EQ(gw::dio::ReadInputsEnable(c, Fixture("KestwinAppConfig.cfg")), 0);
    EXPECT_EQ(gw::dio::ReadCommonInputConfig(c, Fixture("KestwinAppConfig.cfg")), 0);
    EXPECT_EQ(gw::dio::ReadInputConfig(c, Fixture("KestwinAppConfigParameters.cfg")), 0);
    EXPECT_EQ(gw::dio::ReadOutputConfig(c, Fixture("WispenAppConfigParameters.cfg")), 0);

    // The table counts from 0, so Input[0] is input 1 of the files.
    const gw::dio::InputConfig& in1 = c.Input[0];
    EXPECT_EQ(in1.ui8_InputPinNo, 100u);
    EXPECT_EQ(in1.ui8_OutputPinNo, 110u);
    EXPECT_EQ(in1.ui8_DIOMode, 1);
    EXPECT_EQ(in1.ui32_InputAlarmActiveFilterTime, 500u);
    // The window runs from 22:30 to 07:05, so its stop is earlier in the day than its start.
    EXPECT_EQ(in1.InputAlarmStartTime.ui8_Hour, 22);
    EXPECT_EQ(in1.InputAlarmStartTime.ui8_Minute, 30);
    EXPECT_EQ(in1.InputAlarmStopTime.ui8_Hour, 7);
    EXPECT_EQ(in1.InputAlarmStopTime.ui8_Minute, 5);
    EXPECT_EQ(in1.InputAlarmStopTime.ui8_Second, 0);
    EXPECT_EQ(in1.InputAlarmHolidayIgnore.ui8_Day, 25);
    EXPECT_EQ(in1.InputAlarmHolidayIgnore.ui8_Month, 12);
    // The year counts from 1900 as in struct tm, so 124 is 2024, but the month above is 12 for
    // December, where tm_mon would be 11.
    EXPECT_EQ(in1.InputAlarmHolidayIgnore.ui16_Year, 124);
    // Input 2 is not enabled: only its enable and output keys are read.
    EXPECT_EQ(c.Input[1].ui8_InputPinNo, 0u);
    EXPECT_EQ(c.Input[1].ui8_DIOMode, 0);
    EXPECT_EQ(c.Input[1].ui8_OutputPinNo, 111u);

    EXPECT_EQ(gw::dio::ReadTopicsConfig(c, Fixture("KestwinAppTopics.cfg")), 0);
    EXPECT_EQ(c.Topics.i8_SubscribeTopics[1].size(), 100u);
    EXPECT_EQ(c.Topics.i8_ExternalRequestReplyTopic, "IOCard1/K736/EREQ/DIORequestReply");
    EXPECT_EQ(c.Topics.i8_InternalRequestReplyTopic, "");

    EXPECT_EQ(gw::records::ReadFixedPacketConfig(&c.FixedPacket, Fixture("FixedPacketConfig.cfg")),
              0);
    EXPECT_EQ(c.FixedPacket.Registerstartmark, "<");
    EXPECT_EQ(c.FixedPacket.DeviceID, "");  // DeviceIDEnable 0

    // A file that cannot be opened has to be reported as -1. This comes last, so it cannot disturb
    // the values checked above.
    EXPECT_EQ(gw::dio::ReadNoOfInputs(c, Fixture("missing.cfg")), -1);
}

}  // namespace
