// The analog service's converter operations on the simulated converter:
// conversions of both chips, invalid settings that never reach the bus, and
// the failures that must fail a reading (a failed read, a zero divisor).
#include "ai_service/adc_driver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "io/ads1x15_sim.h"

namespace {

using gw::io::Ads1x15Sim;
using gw::io::AdsChip;
using gw::io::AdsFault;
using gw::io::AdsTransfer;

// One simulated chip stands behind every bus the factory hands out, so the scenario and the
// transfer log carry on across the separate opens and closes of the driver calls in a test.
class AdcDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        // The factory captures this fixture, so it must be taken out again in TearDown; left in
        // place, it would point to a destroyed chip.
        gw::io::SelectI2cBusFactory(
            [this] { return std::make_unique<gw::io::SimulatedI2cBus>(&chip); });
    }
    void TearDown() override { gw::io::SelectI2cBusFactory(nullptr); }
    // Every open was closed again.
    bool Balanced() const {
        // Opens add 1, closes take 1 off and other transfers count 0, so a driver path that
        // returns early without closing leaves a sum above 0. An empty log also counts as
        // balanced.
        int open = 0;
        for (const AdsTransfer& t : chip.Log()) {
            open += t.kind == AdsTransfer::kOpen ? 1 : (t.kind == AdsTransfer::kClose ? -1 : 0);
        }
        return open == 0;
    }
    // GoogleTest builds a new fixture for each test, so scenario and log start fresh there; within
    // one test they pile up until changed or cleared.
    Ads1x15Sim chip;
};

TEST_F(AdcDriver, ConversionsOfBothChips) {
    enum Kind { kCurrent, kVoltage, kChlorine, kTemperature };
    // Both chip variants must give the same result for a row. The current is volts / ohms x 1000,
    // so 0.4 V across 100 ohms gives 4 mA; the slope 0.3125 is 5 / 16, which spreads the 16 mA
    // between 4 and 20 mA over 5 units.
    const struct {
        Kind kind;
        double volts;
        float expected;
    } cases[] = {
        {kCurrent, 0.4, 4.0f},      // 4 mA through 100 ohms
        {kCurrent, 2.0, 20.0f},     // 20 mA
        {kVoltage, 1.5, 0.75f},     // divider factor 2
        {kChlorine, 0.4, 0.1f},     // at Imin: Smin 0 + YcalOffset 0.1
        {kChlorine, 1.2, 2.6f},     // 12 mA: (12 - 4) x 0.3125 + 0.1
        {kTemperature, 2.0, 5.1f},  // 20 mA: (20 - 4) x 0.3125 + 0.1
        {kVoltage, -0.5, -0.25f},   // negative inputs keep their sign
    };
    for (AdsChip variant : {AdsChip::kAds1015, AdsChip::kAds1115}) {
        chip.Scenario().chip = variant;
        for (const auto& c : cases) {
            chip.Scenario().ain01 = {c.volts};
            ASSERT_EQ(gw::ai::SET_ADC_PARAMS(7, 2, 0, 1), 0);
            // Both start values make the checks fail: a conversion that returns 0 without writing
            // its result leaves NAN, and no comparison with NAN holds.
            float value = NAN;
            int rc = -1;
            switch (c.kind) {
                case kCurrent:
                    rc = gw::ai::CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(2, 100.0f, &value);
                    break;
                case kVoltage:
                    rc = gw::ai::CONVERT_RAW_ADC_VALUE_TO_VOLTAGE(2, 2.0f, &value);
                    break;
                case kChlorine:
                    rc = gw::ai::CONVERT_RAW_ADC_VALUE_TO_CHLORINE(0.3125f, 4, 0, 0.1f, 2, 100.0f,
                                                                   &value);
                    break;
                case kTemperature:
                    rc = gw::ai::CONVERT_RAW_ADC_VALUE_TO_TEMPERATURE(0.3125f, 4, 0, 0.1f, 2,
                                                                      100.0f, &value);
                    break;
            }
            EXPECT_EQ(rc, 0);
            // The tolerance is tight: 0.001 mA across 100 ohms is only 0.1 mV. A new voltage in
            // the table must therefore lie very close to a whole count of the 12-bit ADS1015 too,
            // not just of the 16-bit ADS1115.
            EXPECT_NEAR(value, c.expected, 1e-3) << c.kind << " " << c.volts;
        }
    }
    EXPECT_TRUE(Balanced());
}

TEST_F(AdcDriver, InvalidSettingsNeverReachTheBus) {
    // Each row has one setting out of bounds and the other three acceptable, so a refusal can be
    // traced to that setting: rate 0 and 8, range 0 and 7, mode 2, channel 0 and 3.
    const struct {
        int rate, range, mode, channel;
    } cases[] = {{0, 2, 0, 1}, {8, 2, 0, 1}, {1, 0, 0, 1}, {1, 7, 0, 1},
                 {1, 2, 2, 1}, {1, 2, 0, 0}, {1, 2, 0, 3}};
    for (const auto& c : cases) {
        chip.ClearLog();
        EXPECT_EQ(gw::ai::SET_ADC_PARAMS(c.rate, c.range, c.mode, c.channel), -1);
        EXPECT_EQ(chip.Writes(), 0) << c.rate << c.range << c.mode << c.channel;
        EXPECT_TRUE(Balanced());
    }
    float average = 0;
    float samples[20];
    // The two counts lie just outside 1 to 20; 21 would also run past the samples array. Unlike a
    // zero divisor, a bad count is refused with the device already open, so this error path has to
    // close it.
    for (int count : {0, 21}) {
        chip.ClearLog();
        EXPECT_EQ(gw::ai::READ_ADC_RAW_VALUE(count, &average, samples), -1);
        EXPECT_EQ(chip.Log().size(), 3u);  // open, slave, close: nothing read
        EXPECT_TRUE(Balanced());
    }
}

TEST_F(AdcDriver, FailedReadsZeroDivisorsAndAbsentDevicesFailTheConversion) {
    chip.Scenario().ain01 = {0.4};
    // The settings are written before the fault is switched on, so the failure below comes from
    // the conversion and not from the set-up.
    ASSERT_EQ(gw::ai::SET_ADC_PARAMS(7, 2, 0, 1), 0);
    // 7 is a mark that must survive: a failed conversion leaves the caller's value alone. Read as
    // a 16-bit result, -1 would be 0xFFFF, a signed count of -1, and would pass for a current of
    // almost 0.
    float value = 7.0f;
    chip.Scenario().fault = AdsFault::kRead;  // libi2c's -1 is no result of 0xFFFF
    EXPECT_EQ(gw::ai::CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(2, 100.0f, &value), -1);
    EXPECT_EQ(value, 7.0f);
    EXPECT_TRUE(Balanced());

    chip.Scenario().fault = AdsFault::kNone;
    // The earlier calls have filled the log; only after clearing does an empty log show that the
    // divisor is tested before the device is opened.
    chip.ClearLog();
    EXPECT_EQ(gw::ai::CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(2, 0.0f, &value), -1);
    EXPECT_EQ(gw::ai::CONVERT_RAW_ADC_VALUE_TO_VOLTAGE(2, 0.0f, &value), -1);
    EXPECT_EQ(gw::ai::CONVERT_RAW_ADC_VALUE_TO_CHLORINE(1, 4, 0, 0, 2, 0.0f, &value), -1);
    EXPECT_TRUE(chip.Log().empty());  // no reading for a value that cannot be computed
    EXPECT_EQ(value, 7.0f);

    chip.Scenario().fault = AdsFault::kOpen;
    EXPECT_EQ(gw::ai::SET_ADC_PARAMS(7, 2, 0, 1), -1);
    EXPECT_EQ(gw::ai::CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(2, 100.0f, &value), -1);
}

TEST_F(AdcDriver, ReadAnalogInputsMarksFailuresAndHealth) {
    gw::ai::IOPubConfig config;
    config.ui16_NoOfInput = 2;
    for (int i = 0; i < 2; ++i) {
        auto& in = config.InputConfig[static_cast<size_t>(i)];
        in.ui8_InputEnable = 1;
        in.i32_SamplingRate = 7;
        in.i32_InputRange = 2;
        // Channel 1 reads the ain01 voltage and channel 2 the ain23 voltage, which gives the two
        // inputs different readings.
        in.i32_ChannelNumber = i + 1;
        in.i32_NoOfSamples = 1;
        in.f32_CurDevResistance = 100;
        in.f32_VolMultiplier = 1;
    }
    // Input 1 gets its conversion from InputType and input 2 from SensorType. With 100 ohms, 0.45
    // V gives 4.5 mA and 0.8 V gives 8 mA.
    config.AISensorMaintenanceConfig[0].InputType = "current_mA";
    config.AISensorMaintenanceConfig[1].SensorType = "chlorine_mgl";
    config.AISensorMaintenanceConfig[1].Slope = 1;
    config.AISensorMaintenanceConfig[1].Imin = 4;
    chip.Scenario().ain01 = {0.45};
    chip.Scenario().ain23 = {0.8};
    gw::ai::IOPubData data;
    gw::ai::AlarmState states[2];
    // 9 is neither of the two results expected below (1 and 0), so the check proves that the call
    // wrote it.
    uint8_t last = 9;
    // The return value is the number of inputs read successfully: 2 here, 0 with the read fault, 1
    // when input 1 has an unknown kind.
    EXPECT_EQ(gw::ai::ReadAnalogInputs(config, data, states, &last), 2);
    EXPECT_NEAR(data.f32_AIValue[0], 4.5f, 1e-4);
    EXPECT_NEAR(data.f32_AIValue[1], 4.0f, 1e-4);     // (8 mA - 4) x 1
    EXPECT_NEAR(data.f32_AIRawValue[1], 0.8f, 1e-4);  // the chlorine input's volts
    EXPECT_EQ(data.f32_AIRawValue[0], 0.0f);
    EXPECT_EQ(data.ui8_ReadStatus, 'U');
    EXPECT_EQ(last, 1);

    chip.Scenario().fault = AdsFault::kRead;
    EXPECT_EQ(gw::ai::ReadAnalogInputs(config, data, states, &last), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(data.f32_AIValue[i], gw::ai::kFailedValue);
        EXPECT_EQ(states[i].gui8_CurrentI2CState, 0);
    }
    EXPECT_EQ(data.f32_AIRawValue[1], gw::ai::kFailedValue);
    EXPECT_EQ(data.ui8_ReadStatus, 'f');
    EXPECT_EQ(last, 0);

    // An input of no known kind is left as it is, without a failure.
    chip.Scenario().fault = AdsFault::kNone;
    config.AISensorMaintenanceConfig[0].InputType = "pressure_bar";
    // The failed pass left 99.99 and state 0 behind, so both get other values first; otherwise an
    // input skipped and an input failed again would look the same.
    data.f32_AIValue[0] = 1.25f;
    states[0].gui8_CurrentI2CState = 1;
    EXPECT_EQ(gw::ai::ReadAnalogInputs(config, data, states, &last), 1);  // input 2 alone
    EXPECT_EQ(data.f32_AIValue[0], 1.25f);
    EXPECT_EQ(states[0].gui8_CurrentI2CState, 1);
}

}  // namespace
