// Board paths of the record collector's configuration files that the request
// scheduler reads as its own (each daemon takes its own keys from them).
#pragma once

namespace gw::records {

constexpr const char* kDataSourcesConfigPath =
    "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg";
constexpr const char* kCorvaneGenericConfigPath =
    "/root/CorvaneAppComponent/etc/Config/CorvaneGeneric.cfg";
constexpr const char* kCorvaneMqttConfigPath =
    "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg";

}  // namespace gw::records
