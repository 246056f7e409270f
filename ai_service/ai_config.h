// The analog input service's configuration: six libconfig files read once at
// start into IOPubConfig, and the start-up checks of what was read.
#pragma once

#include <string>
#include <vector>

#include "ai_service/ai_types.h"

namespace gw::ai {

constexpr const char* kWebConfigFile = "/root/TamselAppComponent/etc/Config/TamselAppWebConfig.cfg";
constexpr const char* kAppConfigFile = "/root/TamselAppComponent/etc/Config/TamselAppConfig.cfg";
constexpr const char* kGenericConfigFile =
    "/root/TamselAppComponent/etc/Config/TamselAppGeneric.cfg";
constexpr const char* kTopicsConfigFile = "/root/TamselAppComponent/etc/Config/TamselAppTopics.cfg";
constexpr const char* kMaintenanceConfigFile =
    "/root/TamselAppComponent/etc/Config/TamselAppMaintenance.cfg";

// Each reader: 0, or -1 when its file cannot be read (its fields stay as
// they were). A missing key prints "No '%s' setting in configuration file\n"
// (a real: "... file <%s>\n").
int ReadFixedPacketMarks(IOPubConfig& config, const std::string& path);
int ReadInputConfigWeb(IOPubConfig& config, const std::string& path);
int ReadInputConfig(IOPubConfig& config, const std::string& path);
int ReadGenericConfig(IOPubConfig& config, const std::string& path);
int ReadTopicsConfig(IOPubConfig& config, const std::string& path);
int TamselSensorMaintenanceConfig(IOPubConfig& config, const std::string& path);

// The six readers in order; always 0.
int ReadConfig(IOPubConfig& config);

// "H:M:S" (missing parts 0, each part narrowed to 8 bits).
TimeOfDay ParseTimeOfDay(const std::string& text);

// How an enabled input is converted, by SensorType then InputType.
enum class Conversion { kNone, kChlorine, kTemperature, kCurrent, kVoltage };
Conversion ConversionOf(const SensorMaintenance& sensor);

// The start-up checks: counts bounded by their tables (the number of inputs,
// the burst sample count, which is also bounded so that the burst text of a
// record fits what the collector stores), and warnings for settings kept as
// they are but worth knowing (2 mV per count outside InputRange 2, a zero
// CurDevResistance or VolMultiplier that makes every reading of the input
// fail). Changes `config` where a count is bounded; returns the lines to log.
std::vector<std::string> CheckConfig(IOPubConfig& config);

// Inputs the records cover: NoOfAInput, at most kMaxInputs.
int InputCount(const IOPubConfig& config);

}  // namespace gw::ai
