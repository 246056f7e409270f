// Register maps of the RS485 meters and the conversion of one register block
// into named, typed values.
//
// A register map, configured per meter in the meter poller's device files
// (RS485DeviceConfig.cfg for line 1, RS485DeviceConfig2.cfg for line 2),
// names one value: its JSON member name (Key_<m>_<j>), its first register
// (SelectRegister_<m>_<j>), how many registers it covers (RegisterCount_<m>_<j>)
// and how they are read (DataType_<m>_<j>, a RegisterDataType code).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forwarding/json_config.h"

namespace gw::fwd {

using records::kMaxMetersPerLine;
constexpr int kMaxRegisterMapsPerMeter = 20;
// Register values of one block that are converted.
constexpr size_t kRegisterTokensMax = 130;
// Register blocks of one record that are converted.
constexpr size_t kRegisterBlocksMax = 100;

struct RegisterMap {
    std::string Key;  // at most 99 characters
    int32_t SelectRegister = 0;
    int32_t RegisterCount = 0;
    int32_t DataType = 0;
};

// The meters of one RS485 line.
struct RS485LineConfig {
    int32_t i32_NumberOfMeters = 0;     // NoOfDevices
    int32_t i32_NoOfMetersPerLine = 0;  // NoOfEMetersInLine<line>, at most 100
    std::array<int32_t, kMaxMetersPerLine> NumOfBlocksPerMeter{};        // NoOfBlocks<line>_<m>
    std::array<int32_t, kMaxMetersPerLine> NumOfRegisterMapsPerMeter{};  // NumberOfRegisterMaps_<m>
    std::array<std::array<RegisterMap, kMaxRegisterMapsPerMeter>, kMaxMetersPerLine> Maps;
};

// Entry 0 is line 1, entry 1 line 2.
using RS485PortConfig = std::array<RS485LineConfig, 2>;

// Reads the register maps of one line's device file into `line_config`
// (line 1 or 2 selects the key names NoOfEMetersInLine<n>, NoOfBlocks<n>_<m>).
// `record_name` names the record in the printed lines. Returns 0, or -1 when
// the file cannot be read (the entry stays empty).
int ReadEnergyMeterConfigsOfLine(RS485LineConfig& line_config, int line, const std::string& path,
                                 const char* record_name = "QuenbyConfig");
inline int ReadEnergyMeterConfigs(RS485PortConfig& ports, const std::string& path) {
    return ReadEnergyMeterConfigsOfLine(ports[0], 1, path);
}
inline int ReadEnergyMeterConfigs2(RS485PortConfig& ports, const std::string& path) {
    return ReadEnergyMeterConfigsOfLine(ports[1], 2, path);
}

// One named value of a converted block.
struct ConvertedValue {
    std::string key;
    std::string value;        // several values of one map joined with ","
    bool supported = true;    // false: unsupported DataType, no value written
    bool meter_last = false;  // the meter's last register map
};

// What the conversion of one register block needs of the configuration.
struct ConversionSettings {
    std::string BoolTrue;
    std::string BoolFalse;
    size_t max_register_tokens = kRegisterTokensMax;
};

// Converts one register block of one meter: every register map of the meter
// (line 1 or 2, meter position 0..99 = meter number - 1) whose first register
// lies inside the block (first_register .. first_register + register_count -
// 1) gives one value, in map order. `block_data` holds the block's register
// words as hexadecimal texts joined by "-" (line ends are dropped). A map
// whose registers reach past the block's values, or take a register the
// poller could not read (its failure mark in place of the word), gets an
// empty value; DataType 0 copies the texts as they are. A line or meter
// position outside the tables converts nothing.
std::vector<ConvertedValue> ConvertRegisterBlock(const RS485PortConfig& ports,
                                                 const ConversionSettings& settings,
                                                 int meter_position, int line,
                                                 int32_t first_register, int32_t register_count,
                                                 const std::string& block_data);

// The CSV text of one converted block: each value followed by ","
// (a map of an unsupported DataType contributes only its ","), and a line end
// after each when `new_line` is set.
std::string RegisterBlockCsv(const std::vector<ConvertedValue>& values, bool new_line);

}  // namespace gw::fwd
