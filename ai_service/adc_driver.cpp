/*
 * Reads the analog inputs through one I2C converter that they share. Each bus operation makes its
 * own bus object, opens it and selects the chip through OpenConverter, and closes it on success
 * and failure alike. The conversions check their divisor, get an average through AverageFor and
 * READ_ADC_RAW_VALUE, and scale it. They take no channel, so they measure whatever SET_ADC_PARAMS
 * last wrote to the chip, and that call has to come first. ReadAnalogInputs keeps this order input
 * by input and stores the results in the caller's data and states.
 */
#include "ai_service/adc_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ai_service/ai_config.h"
#include "common/time_utils.h"
#include "io/ads1x15.h"

namespace gw::ai {

namespace {

// Printed after FILE: in the two errno reports, and passed on to the configuration write and the
// sampling.
constexpr const char* kModule = "Tamsel";

using gw::io::I2cBus;

// The opening every converter operation shares: open and select the chip.
// The bus is open on success.
int OpenConverter(I2cBus& bus, const char* api) {
    // open_i2c_dev returns the descriptor itself, so success is any value from 0 up and the test
    // is for a negative one.
    if (open_i2c_dev(bus, gw::io::kAdcDevice) < 0) {
        std::printf("Error: Could not open file '%s', So returning from API\n", gw::io::kAdcDevice);
        std::printf("Returning FAILURE from API: '%s'\n", api);
        return -1;
    }
    std::printf("Setting TI chip(ADS1015/ADS1115) address\n");
    // A failure here closes the bus before returning, so a caller that gets -1 has nothing left to
    // release and can simply return.
    if (set_slave_addr(bus, gw::io::kAdcAddress) != 0) {
        std::printf("Error: Fail to Set Slave Address 0x%02x, So returning from API\n",
                    gw::io::kAdcAddress);
        bus.Close();
        std::printf("Returning FAILURE from API: '%s'\n", api);
        return -1;
    }
    return 0;
}

// The exit for failures after OpenConverter has succeeded: it closes the bus, prints the caller's
// failure line and yields -1, so that a caller can write return Fail(...) and not leave the bus
// open.
int Fail(I2cBus& bus, const char* api) {
    bus.Close();
    std::printf("Returning FAILURE from API: '%s'\n", api);
    return -1;
}

// The averaged voltage of a conversion, or -1 with the conversion's lines.
int AverageFor(int samples_count, const char* api, float* average) {
    // Scratch space that READ_ADC_RAW_VALUE fills with the single voltages, of which nothing is
    // used here but the average. It has room for the largest count that function accepts, so a
    // valid samples_count cannot overrun it.
    float samples[gw::io::kMaxAdcSamples] = {};
    if (READ_ADC_RAW_VALUE(samples_count, average, samples) != 0) {
        std::printf("Failure: Fail to read adc raw values\n");
        std::printf("Returning FAILURE from API: '%s'\n", api);
        return -1;
    }
    std::printf("Success: read adc raw values Successfully\n");
    std::printf("AverageValue = %f V\n", static_cast<double>(*average));
    return 0;
}

// True means the caller must stop. The conversions ask this before AverageFor, so a zero divisor
// costs no bus access. A negative zero compares equal to 0 and is refused as well.
bool ZeroDivisor(float divisor, const char* name, const char* api) {
    if (divisor != 0) {
        return false;
    }
    std::fprintf(stderr, "Error: %s is 0, no value can be computed\n", name);
    std::printf("Returning FAILURE from API: '%s'\n", api);
    return true;
}

// The common body of the chlorine and temperature conversions: a straight line through the point
// (imin, smin) with the given slope, moved up or down by ycal_offset. On failure *value is left
// untouched.
int ConvertSensor(float slope, float imin, float smin, float ycal_offset, int samples_count,
                  float resistance, float* value) {
    const char* api = "CONVERT_RAW_ADC_VALUE_TO_CHLORINE";
    if (ZeroDivisor(resistance, "CurDevResistance", api)) {
        return -1;
    }
    float average = 0;
    if (AverageFor(samples_count, api, &average) != 0) {
        return -1;
    }
    // Volts divided by ohms, times 1000, gives milliamperes, so imin must be in milliamperes too.
    // An average of 1 V over 100 ohms is 10; with imin 4, slope 0.5, smin 0 and ycal_offset 0.2
    // the result is (10 - 4) * 0.5 + 0 + 0.2 = 3.2.
    const float current = average / resistance * 1000;
    *value = (current - imin) * slope + smin + ycal_offset;
    std::printf("ChlorineValue = %f \n", static_cast<double>(*value));
    std::printf("Returning SUCCESS from API: '%s'\n", api);
    return 0;
}

}  // namespace

// Passes the descriptor through, not 0, on success. The bus object keeps the open device; the
// returned number serves as the result to test.
int open_i2c_dev(I2cBus& bus, const std::string& path) {
    const int fd = bus.Open(path);
    std::printf("\nReturn Value of Open File Descriptor = %d\n", fd);
    if (fd < 0) {
        const int err = errno;
        std::fprintf(stderr,
                     "FILE:%s:LINE:%d:FUNCTION:%s: => Error: Could not open file `%s': %s : "
                     "Error Number:%d\n",
                     kModule, __LINE__, "open_i2c_dev", path.c_str(), std::strerror(err), err);
    }
    return fd;
}

int set_slave_addr(I2cBus& bus, int address) {
    if (bus.SetSlave(address) < 0) {
        // errno is copied before anything else is called, because a later library call may
        // overwrite it, and the report needs it twice.
        const int err = errno;
        std::fprintf(stderr,
                     "FILE:%s:LINE:%d:FUNCTION:%s: => Error: Could not set address to 0x%02x: "
                     "%s\n : Error Number:%d\n",
                     kModule, __LINE__, "set_slave_addr", address, std::strerror(err), err);
        return -1;
    }
    std::printf("Returning SUCCESS from 'set_slave_addr'\n");
    return 0;
}

// Checks the four settings, packs them into one configuration word and writes it. The bus is
// already open while they are checked, so a refusal also has to leave through Fail.
int SET_ADC_PARAMS(int sampling_rate, int input_range, int conversion_mode, int channel) {
    const char* api = "SET_ADC_PARAMS";
    std::unique_ptr<I2cBus> bus = gw::io::NewI2cBus();
    if (OpenConverter(*bus, api) != 0) {
        return -1;
    }
    // ReadInputConfig stores these settings as 0 to 255, so the narrowing loses nothing for them.
    // A larger int from another caller would be cut to its low byte before the check sees it.
    const uint8_t rate = static_cast<uint8_t>(sampling_rate);
    const uint8_t range = static_cast<uint8_t>(input_range);
    const uint8_t mode = static_cast<uint8_t>(conversion_mode);
    const uint8_t ch = static_cast<uint8_t>(channel);
    // Must come before the word is built and written, so that a refused combination never reaches
    // the chip.
    if (gw::io::CheckAdcParams(rate, range, mode, ch) != 0) {
        return Fail(*bus, api);
    }
    const uint16_t word = gw::io::AdcConfigWord(rate, range, mode, ch);
    if (gw::io::WriteAdcConfig(*bus, word, gw::io::AdcForm::kService, kModule) != 0) {
        return Fail(*bus, api);
    }
    bus->Close();
    std::printf("Returning SUCCESS from API: '%s'\n", api);
    return 0;
}

// Uses the configuration already in the chip: the timing is fetched over the bus and not passed
// in, which is why the caller gives a count and no sampling rate.
int READ_ADC_RAW_VALUE(int samples_count, float* average, float* samples) {
    const char* api = "READ_ADC_RAW_VALUE";
    std::unique_ptr<I2cBus> bus = gw::io::NewI2cBus();
    if (OpenConverter(*bus, api) != 0) {
        return -1;
    }
    SleepInMilliSecond(50);  // settling after the configuration
    // The upper limit protects the caller's samples array, which has kMaxAdcSamples places, and a
    // count below 1 would leave nothing to average. The bus is open by now, hence Fail.
    if (samples_count < 1 || samples_count > gw::io::kMaxAdcSamples) {
        std::fprintf(stderr, "The NoOfSamples is invalid = %d\n", samples_count);
        return Fail(*bus, api);
    }
    std::printf("NoOfSamples is valid = %d\n", samples_count);
    gw::io::AdcTiming timing;
    // The order matters: sampling needs the timing, and the || skips the sampling when the timing
    // could not be read.
    if (gw::io::ReadAdcTiming(*bus, gw::io::AdcForm::kService, &timing) != 0 ||
        gw::io::ReadAdcSamples(*bus, samples_count, timing, gw::io::AdcForm::kService, kModule,
                               samples, average) != 0) {
        return Fail(*bus, api);
    }
    bus->Close();
    std::printf("Returning SUCCESS from API: '%s'\n", api);
    return 0;
}

// Ohm's law, scaled by 1000: an average of 0.5 V over 250 ohms gives 0.5 / 250 * 1000 = 2. *value
// is written on success only.
int CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(int samples_count, float resistance, float* value) {
    const char* api = "CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT";
    if (ZeroDivisor(resistance, "CurDevResistance", api)) {
        return -1;
    }
    float average = 0;
    if (AverageFor(samples_count, api, &average) != 0) {
        return -1;
    }
    *value = average / resistance * 1000;
    std::printf("CurrentValue = %f \n", static_cast<double>(*value));
    std::printf("Returning SUCCESS from API: '%s'\n", api);
    return 0;
}

// Divides by the multiplier, so it stands for the share of the input voltage that reaches the
// converter: an average of 1.2 V with a multiplier of 0.5 gives 2.4 V.
int CONVERT_RAW_ADC_VALUE_TO_VOLTAGE(int samples_count, float multiplier, float* value) {
    const char* api = "CONVERT_RAW_ADC_VALUE_TO_VOLTAGE";
    if (ZeroDivisor(multiplier, "VolMultiplier", api)) {
        return -1;
    }
    float average = 0;
    if (AverageFor(samples_count, api, &average) != 0) {
        return -1;
    }
    *value = average / multiplier;
    std::printf("VoltageValue = %f \n", static_cast<double>(*value));
    std::printf("Returning SUCCESS from API: '%s'\n", api);
    return 0;
}

// Uses the same formula as the temperature conversion; the calibration values passed in make the
// difference.
int CONVERT_RAW_ADC_VALUE_TO_CHLORINE(float slope, float imin, float smin, float ycal_offset,
                                      int samples_count, float resistance, float* value) {
    return ConvertSensor(slope, imin, smin, ycal_offset, samples_count, resistance, value);
}

int CONVERT_RAW_ADC_VALUE_TO_TEMPERATURE(float slope, float imin, float smin, float ycal_offset,
                                         int samples_count, float resistance, float* value) {
    return ConvertSensor(slope, imin, smin, ycal_offset, samples_count, resistance, value);
}

// Handles the inputs strictly one after another, because they share the converter and each needs
// its own configuration in it. The states array needs an entry for each input up to InputCount.
int ReadAnalogInputs(const IOPubConfig& config, IOPubData& data, AlarmState* states,
                     uint8_t* last_read_status) {
    std::printf("Entering ReadAnalogInputs\n");
    int read = 0;
    // Inputs are numbered from 1, as in the settings, while the arrays start at 0. InputCount caps
    // the configured number at kMaxInputs.
    for (int n = 1; n <= InputCount(config); ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        const AInputConfig& in = config.InputConfig[i];
        // An input skipped here or for lack of a conversion keeps its value and state from the
        // previous call and does not touch the read status.
        if (in.ui8_InputEnable != 1) {
            continue;
        }
        const SensorMaintenance& s = config.AISensorMaintenanceConfig[i];
        const Conversion conversion = ConversionOf(s);
        if (conversion == Conversion::kNone) {
            continue;
        }
        // Starts as failed, so that a refused configuration passes the switch by and still reaches
        // the common bookkeeping below.
        bool ok = false;
        const char* failure = "";
        if (SET_ADC_PARAMS(in.i32_SamplingRate, in.i32_InputRange, in.i32_ConversionMode,
                           in.i32_ChannelNumber) != 0) {
            std::printf("Failure: SET_ADC_PARAMS  Fails to set\n");
        } else {
            std::printf("Success: SET_ADC_PARAMS Successfully\n");
            float value = 0;
            switch (conversion) {
                // Chlorine is sampled twice: once for the raw voltage that is stored, and again
                // inside the conversion. The two figures come from different samples and need not
                // match exactly.
                case Conversion::kChlorine: {
                    float samples[gw::io::kMaxAdcSamples] = {};
                    float raw = 0;
                    if (READ_ADC_RAW_VALUE(in.i32_NoOfSamples, &raw, samples) == 0) {
                        data.f32_AIRawValue[i] = raw;
                        std::printf("Success: READ_ADC_RAW_VALUE Successfully\n");
                        std::printf("Chlorine Value is %.2f \n", static_cast<double>(raw));
                        data.ui8_ReadStatus = kReadOk;
                    } else {
                        std::printf("Failure: Fail to READ_ADC_RAW_VALUE\n");
                        data.f32_AIRawValue[i] = kFailedValue;
                        data.ui8_ReadStatus = kReadFailed;
                    }
                    ok = CONVERT_RAW_ADC_VALUE_TO_CHLORINE(s.Slope, s.Imin, s.Smin, s.YcalOffset,
                                                           in.i32_NoOfSamples,
                                                           in.f32_CurDevResistance, &value) == 0;
                    if (ok) {
                        std::printf(
                            "Success: convert read raw adc values to Chlorin Successfully\n");
                        std::printf("Chlorine Value is %.2f mgl\n", static_cast<double>(value));
                    }
                    failure = "Failure: Fail to convert read adc raw values to Chlorine value";
                    break;
                }
                case Conversion::kTemperature:
                    ok = CONVERT_RAW_ADC_VALUE_TO_TEMPERATURE(s.Slope, s.Imin, s.Smin, s.YcalOffset,
                                                              in.i32_NoOfSamples,
                                                              in.f32_CurDevResistance, &value) == 0;
                    if (ok) {
                        std::printf(
                            "Success: convert read raw adc values to Temperature Successfully\n");
                        std::printf("Temperature Value is %.2f C\n", static_cast<double>(value));
                    }
                    failure = "Failure: Fail to convert read adc raw values to Temperature value";
                    break;
                case Conversion::kCurrent:
                    ok = CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(
                             in.i32_NoOfSamples, in.f32_CurDevResistance, &value) == 0;
                    if (ok) {
                        std::printf(
                            "Success: convert read raw adc values to Chlorin Successfully\n");
                        std::printf("Current Value is %f A\n", static_cast<double>(value));
                    }
                    failure = "Failure: Fail to convert read adc raw values to Current value";
                    break;
                case Conversion::kVoltage:
                    ok = CONVERT_RAW_ADC_VALUE_TO_VOLTAGE(in.i32_NoOfSamples, in.f32_VolMultiplier,
                                                          &value) == 0;
                    if (ok) {
                        std::printf(
                            "Success: convert read raw adc values to Voltage Successfully\n");
                        std::printf("Voltage Value is %f V\n", static_cast<double>(value));
                    }
                    failure = "Failure: Fail to convert read adc raw values to Voltage value";
                    break;
                // Such inputs were skipped above; the case completes the switch over the
                // enumeration.
                case Conversion::kNone:
                    break;
            }
            if (ok) {
                data.f32_AIValue[i] = value;
            } else {
                std::printf("%s\n", failure);
            }
        }
        // Reached after every attempt. The state belongs to the input, while the two statuses
        // below are overwritten each time: if input 1 fails and input 2 succeeds, states[0] holds
        // 0 but both statuses report success.
        states[i].gui8_CurrentI2CState = ok ? 1 : 0;
        if (last_read_status != nullptr) {
            *last_read_status = ok ? 1 : 0;
        }
        data.ui8_ReadStatus = ok ? kReadOk : kReadFailed;
        if (ok) {
            ++read;
        } else {
            // FindAlarm passes over a value equal to this mark, so a failed reading does not latch
            // an alarm.
            data.f32_AIValue[i] = kFailedValue;
        }
    }
    std::printf("Exiting ReadAnalogInputs\n");
    return read;
}

}  // namespace gw::ai
