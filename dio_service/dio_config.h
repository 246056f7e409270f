// The digital I/O service's configuration: five files of its own under
// /root/KestwinAppComponent/etc/Config/ and the shared FixedPacketConfig.cfg,
// read once at start into InputPubConfig. No missing file or key stops the
// service: what could not be read stays 0 or empty.
#pragma once

#include <string>

#include "dio_service/dio_types.h"

namespace gw::dio {

constexpr const char* kConfigDir = "/root/KestwinAppComponent/etc/Config/";
constexpr const char* kParametersFile =
    "/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg";
constexpr const char* kInputsFile = "/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg";
constexpr const char* kGenericFile = "/root/KestwinAppComponent/etc/Config/KestwinAppGeneric.cfg";
constexpr const char* kTopicsFile = "/root/KestwinAppComponent/etc/Config/KestwinAppTopics.cfg";
constexpr const char* kOutputsFile =
    "/root/KestwinAppComponent/etc/Config/WispenAppConfigParameters.cfg";
constexpr const char* kStatusFile = "/root/KestwinAppComponent/etc/Config/DIOStatus.txt";

// Each reader: 0, or -1 when its file cannot be read (its fields stay).
int ReadNoOfInputs(InputPubConfig& config, const std::string& path);
int ReadInputsEnable(InputPubConfig& config, const std::string& path);
int ReadCommonInputConfig(InputPubConfig& config, const std::string& path);
int ReadInputConfig(InputPubConfig& config, const std::string& path);
int ReadTopicsConfig(InputPubConfig& config, const std::string& path);
int ReadOutputConfig(InputPubConfig& config, const std::string& path);

// Every reader in order, on the board's files; always 0.
int ReadConfig(InputPubConfig& config);

// "H:M:S" (a missing part 0) and "D-M-YYYY".
TimeOfDay ParseTimeOfDay(const std::string& text);
HolidayDate ParseHolidayDate(const std::string& text);

}  // namespace gw::dio
