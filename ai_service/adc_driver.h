// The analog input service's converter operations: configure the converter
// for one input, read and average its conversions, and turn the average into
// a current, a voltage or a sensor value; and ReadAnalogInputs, which runs the
// conversion each enabled input is configured for. Every operation opens the
// converter's bus, selects the chip, does its work and closes the bus again.
// Results: 0 success, -1 failure.
#pragma once

#include <cstdint>
#include <string>

#include "ai_service/ai_types.h"
#include "io/i2c_bus.h"

namespace gw::ai {

// Opens the device node; the descriptor or -1, with the service's lines.
int open_i2c_dev(gw::io::I2cBus& bus, const std::string& path);
int set_slave_addr(gw::io::I2cBus& bus, int address);

int SET_ADC_PARAMS(int sampling_rate, int input_range, int conversion_mode, int channel);
// The average voltage and each sample's voltage (samples: kMaxAdcSamples).
int READ_ADC_RAW_VALUE(int samples_count, float* average, float* samples);
// A zero CurDevResistance or VolMultiplier fails the conversion without a
// reading: a division by zero would publish "inf" or "nan" as a value.
int CONVERT_RAW_ADC_VALUE_TO_ACTUAL_CURRENT(int samples_count, float resistance, float* value);
int CONVERT_RAW_ADC_VALUE_TO_VOLTAGE(int samples_count, float multiplier, float* value);
int CONVERT_RAW_ADC_VALUE_TO_CHLORINE(float slope, float imin, float smin, float ycal_offset,
                                      int samples_count, float resistance, float* value);
int CONVERT_RAW_ADC_VALUE_TO_TEMPERATURE(float slope, float imin, float smin, float ycal_offset,
                                         int samples_count, float resistance, float* value);

// Runs the conversion of every enabled input (1 to NoOfAInput): fills its
// value (99.99 after a failure), the raw value of a chlorine input, the read
// status of the last input handled, and each input's health
// (gui8_CurrentI2CState). `last_read_status` (may be null) gets 1 or 0 for
// the last input handled. The number of inputs read and converted: 0 when
// none is enabled with a known conversion or every reading failed.
int ReadAnalogInputs(const IOPubConfig& config, IOPubData& data, AlarmState* states,
                     uint8_t* last_read_status);

}  // namespace gw::ai
