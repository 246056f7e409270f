// The record marks and identifiers of FixedPacketConfig.cfg as the I/O
// services, the SNMP poller and the RS232 poller read them.
#pragma once

#include <cstdint>
#include <string>

#include "records/board_files.h"

namespace gw::records {

struct IoFixedPacketConfig {
    std::string OverallRecordstartmark;  // one character each
    std::string OverallRecordendmark;
    std::string Registerstartmark;
    std::string Registerendmark;
    std::string InvalidDataCharacter;  // up to 4 characters
    std::string FailureDataCharacter;  // up to 6 characters
    int32_t Maxnumberofregister = 0;
    int32_t IMEINoEnable = 0;
    int32_t SiteIDEnable = 0;
    int32_t DeviceIDEnable = 0;
    // The modem's IMEI as written: a text (as the shipped file and every other
    // reader have it), or the digits of an integer setting.
    std::string IMEINo;
    std::string SiteID;    // up to 99 characters
    std::string DeviceID;  // up to 99 characters
};

// Prints "In ReadGenericcfg pc8_FileName : %s\n", then reads the marks, the
// enable switches and, each only when its switch is 1, IMEINo, SiteID and
// DeviceID; a missing key prints "Fail to read parameter '%s'\n" and leaves
// its field as it was. 0, or -1 when the file cannot be read.
int ReadFixedPacketConfig(IoFixedPacketConfig* config, const std::string& path);

}  // namespace gw::records
