// The converter's register protocol on the simulated ADS1015/ADS1115: the
// configuration words as they travel on the bus, the count-to-volt rule, and
// readings of both chips, in continuous and single-shot mode, with failing
// transfers.
#include "io/ads1x15.h"

#include <gtest/gtest.h>

#include <cmath>

#include "io/ads1x15_sim.h"

namespace gw::io {
namespace {

class Ads1x15Protocol : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(bus.Open("/dev/i2c-1"), 1000);
        ASSERT_EQ(bus.SetSlave(kAdcAddress), 0);
    }
    // Configures and reads `count` samples; the average, or NAN on failure.
    float Read(int rate, int range, int mode, int channel, int count) {
        const uint16_t word = AdcConfigWord(rate, range, mode, channel);
        AdcTiming timing;
        float samples[kMaxAdcSamples];
        float average = 0;
        if (WriteAdcConfig(bus, word, AdcForm::kService, "test") != 0 ||
            ReadAdcTiming(bus, AdcForm::kService, &timing) != 0 ||
            ReadAdcSamples(bus, count, timing, AdcForm::kService, "test", samples, &average) != 0) {
            return NAN;
        }
        return average;
    }
    Ads1x15Sim chip;
    SimulatedI2cBus bus{&chip};
};

TEST_F(Ads1x15Protocol, ConfigurationWordsTravelSwappedAfterThePointerByte) {
    const struct {
        int rate, range, mode, channel;
        uint16_t on_bus;  // the SMBus word: register low byte first
    } cases[] = {
        {1, 1, 0, 1, 0x0300},  // register 0x0003: DR 000, PGA 000, continuous, AIN0-AIN1
        {1, 2, 0, 1, 0x0302},  // PGA 001 (0x0200)
        {1, 3, 0, 1, 0x0306},  // range 3 writes PGA 011 (0x0600), not 010
        {1, 4, 0, 1, 0x0308}, {1, 5, 0, 1, 0x030A}, {1, 6, 0, 1, 0x030C},
        {4, 2, 1, 2, 0x6333},  // register 0x3363: AIN2-AIN3, single-shot, DR 011
        {7, 2, 0, 1, 0xC302},  // DR 110 (0x00C0)
    };
    for (const auto& c : cases) {
        chip.ClearLog();
        const uint16_t word = AdcConfigWord(c.rate, c.range, c.mode, c.channel);
        ASSERT_EQ(WriteAdcConfig(bus, word, AdcForm::kService, "test"), 0);
        const auto& log = chip.Log();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0].kind, AdsTransfer::kWriteByte);
        EXPECT_EQ(log[0].command, 1);
        EXPECT_EQ(log[1].kind, AdsTransfer::kWriteWord);
        EXPECT_EQ(log[1].command, 1);
        EXPECT_EQ(log[1].word, c.on_bus) << c.rate << "/" << c.range << "/" << c.channel;
        // The chip holds the register in its own order (OS reads "idle").
        EXPECT_EQ(chip.Config() & 0x7FFF, SwapWordBytes(c.on_bus));
    }
}

TEST_F(Ads1x15Protocol, CountsAreTwosComplementAtTwoMillivoltsPerCount) {
    const struct {
        uint16_t count;
        float volts;
    } cases[] = {{0x000, 0.0f}, {0x7FF, 4.094f}, {0x800, -4.096f}, {0xFFF, -0.002f}, {0x0C8, 0.4f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(AdcCountToVolts(c.count), c.volts, 1e-5) << c.count;
    }
}

TEST_F(Ads1x15Protocol, BothChipsReadTheirInputPairs) {
    const struct {
        AdsChip chip;
        int channel;
        double volts;
        float expected;
    } cases[] = {
        {AdsChip::kAds1015, 1, 0.4, 0.4f},       {AdsChip::kAds1115, 1, 0.4, 0.4f},
        {AdsChip::kAds1015, 2, 2.5, 2.5f},       {AdsChip::kAds1115, 2, 2.5, 2.5f},
        {AdsChip::kAds1015, 1, -1.0, -1.0f},     {AdsChip::kAds1115, 1, -1.0, -1.0f},
        {AdsChip::kAds1015, 1, 5.0, 4.094f},      // beyond full scale: clamped
        {AdsChip::kAds1115, 2, -0.001, -0.002f},  // truncated to the count below
    };
    for (const auto& c : cases) {
        chip.Scenario().chip = c.chip;
        chip.Scenario().ain01 = {c.channel == 1 ? c.volts : 3.0};
        chip.Scenario().ain23 = {c.channel == 2 ? c.volts : 3.0};
        EXPECT_NEAR(Read(1, 2, 0, c.channel, 2), c.expected, 0.0011) << c.volts;
    }
}

TEST_F(Ads1x15Protocol, SingleShotStartsEachConversionAndSamplesAreAveraged) {
    chip.Scenario().ain01 = {0.2, 0.4};
    chip.ClearLog();
    EXPECT_NEAR(Read(7, 2, 1, 1, 4), 0.3f, 1e-5);
    int starts = 0;
    for (const AdsTransfer& t : chip.Log()) {
        // A configuration write with OS set (register bit 15 = bus word bit 7).
        if (t.kind == AdsTransfer::kWriteWord && t.command == 1 && (t.word & 0x0080) != 0) {
            ++starts;
        }
    }
    EXPECT_EQ(starts, 4);
}

TEST_F(Ads1x15Protocol, FailedTransfersFailTheReading) {
    chip.Scenario().ain01 = {1.0};
    chip.Scenario().fault = AdsFault::kRead;
    EXPECT_TRUE(std::isnan(Read(1, 2, 0, 1, 1)));
    chip.Scenario().fault = AdsFault::kWrite;
    EXPECT_TRUE(std::isnan(Read(1, 2, 0, 1, 1)));
    chip.Scenario().fault = AdsFault::kNone;
    chip.Scenario().address = 0x48;  // another chip's address: nobody answers
    EXPECT_TRUE(std::isnan(Read(1, 2, 0, 1, 1)));
    chip.Scenario().address = 0x49;
    EXPECT_NEAR(Read(1, 2, 0, 1, 1), 1.0f, 1e-5);
}

}  // namespace
}  // namespace gw::io
