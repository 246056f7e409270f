// Board paths of the configuration files that several daemons read, each
// taking its own keys: one place for each path, so that no reader looks for
// a shared file somewhere its writer does not put it.
#pragma once

namespace gw::records {

// The record sources: which are on, their publish and store intervals.
constexpr const char* kDataSourcesConfigPath =
    "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg";
// Record marks, failure texts, identifiers and the document switches.
constexpr const char* kFixedPacketConfigPath =
    "/root/FixedPacketAppComponent/etc/Config/FixedPacketConfig.cfg";
// The meters of RS485 line 1 and line 2.
constexpr const char* kRS485DeviceConfigPath =
    "/root/PellmarComponent/etc/Config/RS485DeviceConfig.cfg";
constexpr const char* kRS485DeviceConfig2Path =
    "/root/PellmarComponent/etc/Config/RS485DeviceConfig2.cfg";
// The record collector's own files, which the request scheduler reads too.
constexpr const char* kCorvaneGenericConfigPath =
    "/root/CorvaneAppComponent/etc/Config/CorvaneGeneric.cfg";
constexpr const char* kCorvaneMqttConfigPath =
    "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg";

}  // namespace gw::records
