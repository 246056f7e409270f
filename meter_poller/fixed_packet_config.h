// FixedPacketConfig.cfg: record marks, failure text, identifiers and the
// record-layout switches shared by the poller, the collector, the request
// scheduler and both forwarders, as the poller reads it; plus the poller's
// GenericFile.cfg period.
#pragma once

#include <cstdint>
#include <string>

namespace gw::meter {

struct FixedPacketConfig {
    std::string OverallRecordstartmark;       // 1 character
    std::string OverallRecordendmark;         // 1 character
    std::string Individualregisterstartmark;  // key Registerstartmark, 1 character
    std::string Individualregisterendmark;    // key Registerendmark, 1 character
    std::string InvalidDataCharacter;         // up to 4 characters
    std::string FailureDataCharacter;         // up to 6 characters
    int32_t Maxnumberofregister = 0;          // key MaxNumberofRegisters
    int32_t IMEINoEnable = 0;
    int32_t SiteIDEnable = 0;
    int32_t DeviceIDEnable = 0;
    std::string DeviceID;            // up to 99 characters, read only when DeviceIDEnable is 1
    std::string SiteID;              // up to 99, only when SiteIDEnable is 1
    std::string IMEINo;              // up to 51, only when IMEINoEnable is 1
    uint32_t ui32_PeriodicTime = 0;  // GenericFile.cfg PeriodicTime
    // Switches the board keeps beside the parameter block.
    int32_t MultiblockEnable = 0;
    std::string BlockSeperatorCharacter;  // up to 15 characters
    int32_t DisableVendrik = 0;
    int32_t EnableModbusAlarmPacketPublish = 0;
};

// Each returns 0, or -1 when the file cannot be read or parsed. `path` is a
// root-tree path. Missing keys print "Fail to read parameter '%s'\n".
int ReadFixedPacketConfig(FixedPacketConfig& config, const std::string& path);
int ReadGenericFileConfig(FixedPacketConfig& config, const std::string& path);

}  // namespace gw::meter
