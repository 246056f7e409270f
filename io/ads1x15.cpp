/*
 * Sets up the converter over I2C and turns its results into averaged volts. Settings are first
 * range-checked, then packed into a configuration word and written; the timing is taken from what
 * the register reads back, and the sampling loop works from that timing, including whether to
 * start each conversion itself. The chip is the only state that lasts between calls, so the
 * configuration has to be written before the timing is read, and the timing read before sampling.
 * A failed transfer that ends a step is reported on standard error and returned as -1.
 */
#include "io/ads1x15.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace gw::io {

namespace {

// "FILE:...:FUNCTION:...: => Error: '<call>' <what> Failed : <text> : Error Number:<n>".
void TransferFailed(const char* module, int line, const char* function, const char* call,
                    const char* what) {
    // Saved first, because the library calls below may change errno. For the same reason callers
    // must come here straight after the failed transfer.
    const int err = errno;
    std::fprintf(stderr,
                 "FILE:%s:LINE:%d:FUNCTION:%s: => Error: '%s' %s Failed : %s : Error Number:%d\n",
                 module, line, function, call, what, std::strerror(err), err);
}

// The mask keeps the index within the eight entries for any int, and the smallest entry is 128, so
// callers can divide by the result.
int RateOfDataRate(int dr) {
    static const int kRates[8] = {128, 250, 490, 920, 1600, 2400, 3300, 128};
    return kRates[dr & 7];
}

// Starts one single-shot conversion and waits until the chip reports it done.
int StartSingleShot(I2cBus& bus, const AdcTiming& timing, const char* module) {
    // Writing bit 15 as 1 starts a conversion; the other bits repeat the current settings. A
    // configuration of 0x0183 becomes 0x8183 and goes out swapped as 0x8381.
    const uint16_t start = static_cast<uint16_t>(timing.config | 0x8000);
    if (bus.WriteWordData(kConfigRegister, SwapWordBytes(start)) < 0) {
        TransferFailed(module, __LINE__, "READ_ADC_RAW_VALUE", "i2c_smbus_write_word_data",
                       "Write");
        return -1;
    }
    // One conversion period, about 7.8 ms at 128 samples per second. Ten polls therefore wait some
    // 78 ms at that rate before giving up.
    const float period = 1.0f / static_cast<float>(timing.samples_per_second);
    for (int poll = 0; poll < 10; ++poll) {
        PauseSeconds(period);
        const int word = bus.ReadWordData(kConfigRegister);
        if (word < 0) {
            TransferFailed(module, __LINE__, "READ_ADC_RAW_VALUE", "i2c_smbus_read_word_data",
                           "Read");
            return -1;
        }
        // Read back, bit 15 is 0 while the chip converts and 1 once it is idle. The swap must come
        // first, since in the raw SMBus word this bit sits in the other byte.
        if ((SwapWordBytes(static_cast<uint16_t>(word)) & 0x8000) != 0) {
            return 0;
        }
    }
    // The transfers themselves worked, so there is no errno to report. Returning -1 keeps the
    // caller from taking an older result for the new one.
    std::fprintf(stderr, "Error: conversion did not complete\n");
    return -1;
}

}  // namespace

// The operands are widened to int, and the cast drops the bits shifted above 16: 0x1234 gives
// 0x3412. Swapping twice restores the word, so one function serves both directions.
uint16_t SwapWordBytes(uint16_t word) {
    return static_cast<uint16_t>((word >> 8) | (word << 8));
}

// With the arguments 4, 7, 0, 1 it reports SamplingRate as valid and InputRange as invalid, then
// returns without looking at the other two.
int CheckAdcParams(int sampling_rate, int input_range, int conversion_mode, int channel) {
    struct Check {
        const char* name;
        int value;
        int low;
        int high;
    };
    const Check checks[4] = {{"SamplingRate", sampling_rate, 1, 7},
                             {"InputRange", input_range, 1, 6},
                             {"ConversionMode", conversion_mode, 0, 1},
                             {"ChannelNumber", channel, 1, 2}};
    for (const Check& c : checks) {
        if (c.value < c.low || c.value > c.high) {
            std::fprintf(stderr, "The %s is invalid = %d\n", c.name, c.value);
            return -1;
        }
        std::printf("%s is valid = %d\n", c.name, c.value);
    }
    return 0;
}

// Rate 5, range 2, mode 1 and channel 2 give 0x0003 + 0x3000 + 0x0200 + 0x0100 + 0x0080 = 0x3383.
// Nothing is refused here: a channel other than 2 counts as 1, and a rate of 9 wraps to the code
// of rate 1, so check the settings beforehand.
uint16_t AdcConfigWord(int sampling_rate, int input_range, int conversion_mode, int channel) {
    // PGA codes by InputRange; range 3 selects +-1.024 V (011), not 010.
    static const uint16_t kPga[7] = {0, 0x0000, 0x0200, 0x0600, 0x0800, 0x0A00, 0x0C00};
    uint16_t word = 0x0003;  // comparator disabled
    word |= channel == 2 ? 0x3000 : 0x0000;
    // Ranges outside 1 to 6 use entry 0, which has the same code as range 1, and the index never
    // leaves the table.
    word |= kPga[input_range >= 1 && input_range <= 6 ? input_range : 0];
    word |= conversion_mode == 1 ? 0x0100 : 0x0000;
    word |= static_cast<uint16_t>(((sampling_rate - 1) & 7) << 5);
    return word;
}

int WriteAdcConfig(I2cBus& bus, uint16_t config, AdcForm form, const char* module) {
    const bool tool = form == AdcForm::kTool;
    std::printf("Trying to write value - 0x%02x, in TI_ADS1015_ADS1115 \n", kConfigRegister);
    if (bus.WriteByte(kConfigRegister) < 0) {
        TransferFailed(module, __LINE__, "SET_ADC_PARAMS", "i2c_smbus_write_byte", "Write");
        return -1;
    }
    if (tool) {
        std::printf("i2c_smbus_write_byte SUCCESS !! Write Return Value = %d\n", 0);
    } else {
        std::printf("Write Return Value = %d\n", 0);
    }
    // 0x3383 goes out as 0x8333, and the progress line shows this swapped form.
    const uint16_t swapped = SwapWordBytes(config);
    std::printf("Trying to write value - 0x%04x, in 0x%02x \n", swapped, kConfigRegister);
    if (bus.WriteWordData(kConfigRegister, swapped) < 0) {
        TransferFailed(module, __LINE__, "SET_ADC_PARAMS", "i2c_smbus_write_word_data", "Write");
        return -1;
    }
    if (tool) {
        std::printf(" WriteRetVal i2c_smbus_write_word_data SUCCESS !! WriteRetVal : %d\n", 0);
    }
    std::printf("Write Return Value = %d\n", 0);
    std::printf("Reading register 0x%02x TI_ADS1015_ADS1115_CONFIG_REG\n", kConfigRegister);
    const int back = bus.ReadWordData(kConfigRegister);
    if (tool) {
        std::printf("read word return value ReadRegValWord = 0x%04x\n", back & 0xFFFF);
        std::printf("SUCCESS ReadRegValWord !! ReadRegValWord : %d\n", back);
    } else {
        std::printf("read word return value Read RegValWord = 0x%04x\n", back & 0xFFFF);
    }
    return 0;
}

int ReadAdcTiming(I2cBus& bus, AdcForm form, AdcTiming* timing) {
    const char* module = form == AdcForm::kTool ? "I2C_ADC_API" : "Tamsel";
    std::printf("Reading register 0x%02x TI_ADS1015_ADS1115_CONFIG_REG\n", kConfigRegister);
    const int word = bus.ReadWordData(kConfigRegister);
    if (word < 0) {
        TransferFailed(module, __LINE__, "READ_ADC_RAW_VALUE", "i2c_smbus_read_word_data", "Read");
        return -1;
    }
    if (form == AdcForm::kTool) {
        std::printf("read word return value ReadRegValWord = 0x%04x\n", word);
    }
    // The rate field is bits 5 to 7 of the chip's register. In the unswapped word that byte is the
    // upper one, which puts the field at bits 13 to 15: 0x8333 gives 4, so 1600 samples per second
    // and a delay of 0.0009375 s.
    const int dr = (word >> 13) & 7;
    timing->config = SwapWordBytes(static_cast<uint16_t>(word));
    timing->samples_per_second = RateOfDataRate(dr);
    timing->delay_seconds = (1.0f / static_cast<float>(timing->samples_per_second)) * 1.5f;
    std::printf("SamplingRate bits value = %d\n", dr);
    std::printf("ActualSamplingRate Value = %d\n", timing->samples_per_second);
    std::printf("DelayBetweenReadSample Value = %f \n", timing->delay_seconds);
    std::printf("i.e DelayBetweenReadSample Value = %f ms\n", timing->delay_seconds * 1000);
    return 0;
}

float AdcCountToVolts(uint16_t count) {
    if ((count & 0x800) != 0) {
        float v = static_cast<float>(count - 2048);
        v = static_cast<float>(static_cast<double>(v) * 0.002);
        return static_cast<float>(static_cast<double>(v) + -4.096);
    }
    return static_cast<float>(static_cast<double>(count) * 0.002);
}

int ReadAdcSamples(I2cBus& bus, int count, const AdcTiming& timing, AdcForm form,
                   const char* module, float* samples, float* average) {
    const bool tool = form == AdcForm::kTool;
    // The mode comes from the register as read back. In continuous mode the chip converts by
    // itself and the loop only reads.
    const bool single_shot = (timing.config & 0x0100) != 0;
    std::printf("Reading register 0x%02x TI_ADS1015_ADS1115_CONVERSION_REG\n", kConversionRegister);
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        if (single_shot && StartSingleShot(bus, timing, module) != 0) {
            return -1;
        }
        const int word = bus.ReadWordData(kConversionRegister);
        if (word < 0) {
            TransferFailed(module, __LINE__, "READ_ADC_RAW_VALUE", "i2c_smbus_read_word_data",
                           "Read");
            return -1;
        }
        std::printf("Read word Returned Value = 0x%02x\n", word);
        const uint16_t swapped = SwapWordBytes(static_cast<uint16_t>(word));
        std::printf("after shifting (byte0 to byte1 and byte1 to byte0) ConversionValue = 0x%02x\n",
                    swapped);
        // The 12-bit count is left-aligned in the register. A chip result of 0x7D00 becomes 0x7D0,
        // or 2000 counts and 4.0 V. The unsigned shift brings in zeros, so the sign ends up in bit
        // 11, where the 0x800 tests look for it.
        const uint16_t value = static_cast<uint16_t>(swapped >> 4);
        std::printf("after ignoring 4 lsb bits ConversionValue = 0x%02x\n", value);
        const float volts = AdcCountToVolts(value);
        // This branch only repeats the arithmetic of AdcCountToVolts for the progress lines; a
        // change to the conversion there has to be made here too.
        if ((value & 0x800) != 0) {
            std::printf("Found Negative sample'\n");
            std::printf(tool ? "The value after subtract with 0x8000 is RawSamples[%d] = %f\n"
                             : "The value after subtract with 0x800 is RawSamples[%d] = %f\n",
                        i, static_cast<double>(static_cast<float>(value - 2048)));
            std::printf("The value after multiplying with 0.002 is RawSamples[%d] = %f\n", i,
                        static_cast<double>(static_cast<float>((value - 2048) * 0.002)));
            std::printf("The value after adding with -4.096 is RawSamples[%d] = %f\n", i,
                        static_cast<double>(volts));
        } else {
            std::printf("Found positive sample'\n");
            std::printf("The value after multiplying with 0.002 is RawSamples[%d] = %f\n", i,
                        static_cast<double>(volts));
        }
        // Stored as the loop goes, so a later failure leaves the earlier samples in the array
        // while the average stays unwritten.
        samples[i] = volts;
        sum += volts;
        std::printf("added TempAvg : %f\n", static_cast<double>(sum));
        if (tool) {
            std::printf("************** End Sample %d********************\n", i);
        }
        // One and a half periods give a continuously converting chip time to replace its result,
        // so that the next read doesn't fetch the same one again.
        PauseSeconds(timing.delay_seconds);
    }
    *average = sum / static_cast<float>(count);
    std::printf("The Average of samples: %f V\n", static_cast<double>(*average));
    return 0;
}

void PauseSeconds(float seconds) {
    // Written as a negated comparison so that NaN returns here as well as zero and negative
    // values.
    if (!(seconds > 0)) {
        return;
    }
    struct timespec t;
    t.tv_sec = static_cast<time_t>(seconds);
    // The whole seconds are taken off first: 0.25 gives 0 s and 250000000 ns, 1.5 gives 1 s and
    // 500000000 ns.
    t.tv_nsec = static_cast<long>((seconds - static_cast<float>(t.tv_sec)) * 1e9f);
    // nanosleep refuses a nanosecond part of 1000000000 or more and would not pause at all, so the
    // value is capped just below.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec = 999999999L;
    }
    nanosleep(&t, nullptr);
}

}  // namespace gw::io
