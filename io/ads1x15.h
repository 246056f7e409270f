// The register protocol of the board's ADS1015/ADS1115 converter, shared by
// the analog input service and the ADC test tool: the configuration word, its
// write through the pointer register, the data rate read back, and the
// conversion results turned into volts.
//
// Byte order: the chip sends and takes its 16-bit registers high byte first,
// while an SMBus word travels low byte first, so every word is swapped before
// it is written and after it is read.
//
// The steps print the progress lines of the program that uses them; `AdcForm`
// selects the service's or the tool's wording where the two differ.
#pragma once

#include <cstdint>

#include "io/i2c_bus.h"

namespace gw::io {

// The converter on the board.
constexpr const char* kAdcDevice = "/dev/i2c-1";
constexpr int kAdcAddress = 0x49;
constexpr uint8_t kConversionRegister = 0x00;
constexpr uint8_t kConfigRegister = 0x01;
// Conversions one reading averages at most.
constexpr int kMaxAdcSamples = 20;

enum class AdcForm { kService, kTool };

uint16_t SwapWordBytes(uint16_t word);

// Checks SamplingRate 1-7, InputRange 1-6, ConversionMode 0-1 and
// ChannelNumber 1-2 in this order, printing "<name> is valid = %d\n" for each
// that passes and "The <name> is invalid = %d\n" on standard error for the
// first that does not. 0 or -1.
int CheckAdcParams(int sampling_rate, int input_range, int conversion_mode, int channel);

// The configuration register for valid settings: OS 0; MUX 000 (AIN0-AIN1)
// for channel 1, 011 (AIN2-AIN3) for channel 2; PGA by InputRange (1: 000
// +-6.144 V, 2: 001 +-4.096 V, 3: 011 +-1.024 V, 4: 100, 5: 101, 6: 110);
// MODE 1 for ConversionMode 1 (single-shot); DR = SamplingRate - 1;
// comparator off (queue 11).
uint16_t AdcConfigWord(int sampling_rate, int input_range, int conversion_mode, int channel);

// Selects the configuration register (one-byte write of 1), writes `config`
// (swapped) into it and reads it back for the record (printed, not
// compared). A failed write prints its trace line on standard error with
// `module` and gives -1.
int WriteAdcConfig(I2cBus& bus, uint16_t config, AdcForm form, const char* module);

// What the configuration read back says about sampling.
struct AdcTiming {
    uint16_t config = 0;  // the register, chip byte order
    int samples_per_second = 0;
    float delay_seconds = 0;  // 1.5 conversion periods between two samples
};

// Reads the configuration register: its DR field (the SMBus word shifted
// right by 13) gives the rate (0 128, 1 250, 2 490, 3 920, 4 1600, 5 2400,
// 6 3300, 7 128 samples per second; the ADS1015's table, kept for both
// chips). A failed read gives -1: a rate guessed from a failed read would
// pace the samples wrongly unnoticed.
int ReadAdcTiming(I2cBus& bus, AdcForm form, AdcTiming* timing);

// The voltage of a 12-bit count (the swapped result shifted right by 4): two's
// complement at 2 mV per count whatever the range (exact for +-4.096 V), in
// double steps stored as 32-bit reals.
float AdcCountToVolts(uint16_t count);

// Takes `count` (1 to kMaxAdcSamples) conversions into samples[0..count-1]
// and their average, pausing timing.delay_seconds after each. In single-shot
// mode each conversion is started (the configuration written with OS 1) and
// waited for before the result is read. A failed transfer gives -1 with
// nothing averaged: a failed read is never taken as a result.
int ReadAdcSamples(I2cBus& bus, int count, const AdcTiming& timing, AdcForm form,
                   const char* module, float* samples, float* average);

// One pause of `seconds` (fractions of a millisecond included).
void PauseSeconds(float seconds);

}  // namespace gw::io
