// The temperature record's bytes and what a sensor's text may put into it;
// the sensor ids the configuration may name.
#include "temperature_service/temperature_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace gw::ovesta {
namespace {

InputPubConfig Config(int sensors, int hold) {
    InputPubConfig c;
    c.ui16_NoOfInput = static_cast<uint16_t>(sensors);
    c.Generic.i32_HoldPrevState = hold;
    c.FixedPacket.Registerstartmark = "<";
    c.FixedPacket.Registerendmark = ">";
    c.FixedPacket.DeviceIDEnable = 1;
    c.FixedPacket.DeviceID = "GW01";
    return c;
}

TEST(TemperatureRecord, FieldsAndPackings) {
    ReadingTable t;
    t[0] = "21.5";
    t[1] = "99.99";
    t[2] = "";
    const std::string time = "15/01/2024 10:00:00";
    EXPECT_EQ(BuildTemperatureRecord(Config(2, 1), 5, PackValues(Config(2, 1), t, time)),
              "\"<\",\"GW01\",0,5,\"99\",\"21.5-99.99\",\"15/01/2024 10:00:00\",0,"
              "\"00/00/00 00:00:00\",\">\"");
    EXPECT_EQ(PackValues(Config(3, 1), t, time), "\"21.5-99.99-\",\"15/01/2024 10:00:00\",");
    EXPECT_EQ(PackValues(Config(0, 1), t, time), "\"\",\"15/01/2024 10:00:00\",");
    EXPECT_EQ(PackValues(Config(2, 0), t, time), "\"21.5-99.99--\",\"15/01/2024 10:00:00\",");
    EXPECT_EQ(PackValues(Config(2, 7), t, time), PackValues(Config(2, 1), t, time));
    InputPubConfig no_device = Config(1, 1);
    no_device.FixedPacket.DeviceIDEnable = 0;
    EXPECT_EQ(BuildTemperatureRecord(no_device, 2500, "\"\",\"t\","),
              "\"<\",\"\",0,2500,\"99\",\"\",\"t\",0,\"00/00/00 00:00:00\",\">\"");
}

// Only a reading that is wholly a finite number goes into the record as it
// is; anything else (a text the server would take for a string, or one that
// would break the comma-separated fields) is the failure value.
TEST(TemperatureRecord, ReadingsThatAreNotWhollyAFiniteNumber) {
    for (const char* kept :
         {"21.5", "   21.50", "-5.25", "85", "+3", ".5", "12.", "1.5e2", "-0.0625", "1E-3"}) {
        EXPECT_EQ(RecordReading(kept), kept);
    }
    for (const char* refused :
         {"21,5", "2\"1", "21.5\t", "21\x1b", "\x7f",     "",        "   ",   "abc",   "nan",
          "NaN",  "-nan", "inf",    "-inf",   "Infinity", "12.5abc", "12.5 ", "1e999", "-1e999",
          "0x10", "1e",   "+",      "-",      ".",        "1.2.3",   "--5",   "e5",    "5 5"}) {
        EXPECT_EQ(RecordReading(refused), "99.99") << refused;
    }
}

TEST(TemperatureConfig, SensorIdsLeavingTheOneWireDirectoryAreRefused) {
    char dir[] = "/tmp/ovestacfgXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/p.cfg";
    std::ofstream(path) << "NoOfTemperatureSensors = 12;\n"
                           "TemperatureSensorAddress_1 = \"28.0000056A1B2C\";\n"
                           "TemperatureSensorAddress_2 = \"../../etc\";\n"
                           "TemperatureSensorAddress_3 = \"..\";\n";
    InputPubConfig c;
    ASSERT_EQ(ReadNoOfInputs(&c, path), 0);
    EXPECT_EQ(c.ui16_NoOfInput, kMaxSensors);
    ASSERT_EQ(ReadInputConfig(&c, path), 0);
    EXPECT_FALSE(c.InputConfig[0].refused);
    EXPECT_TRUE(c.InputConfig[1].refused);
    EXPECT_TRUE(c.InputConfig[2].refused);
    EXPECT_TRUE(c.InputConfig[3].refused);  // missing: names no sensor
    std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
}  // namespace gw::ovesta
