// The board's fixed paths and the MQTT topics the tests drive the daemons
// by, in one place. Paths are board paths: a test takes them into its root
// tree with TempRoot::Path. Topics are those of the shipped configuration.
#pragma once

namespace gwtest {

namespace board {

// Status files other services keep up to date on the board.
inline constexpr const char* kNetworkStatus = "/tmp/networkstatus";  // "1": the WAN is up
inline constexpr const char* kModemAnalytics = "/tmp/ModemAnalytics.txt";
// The lamp the collector sets on each RS485 acknowledgement.
inline constexpr const char* kGpio42Value = "/sys/class/gpio/gpio42/value";
// RS485 line 1 (a pty end in the tests).
inline constexpr const char* kSerialLine1 = "/dev/ttyHSL0";
inline constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// The collector's disk and its SQLite rings.
inline constexpr const char* kDiskDir = "/velm/disk/AppData/K718";
inline constexpr const char* kCorvaneDbDir = "/velm/disk/AppData/K718/Corvane/Db/";
inline constexpr const char* kRS485Db =
    "/velm/disk/AppData/K718/Corvane/Db/EMeterRS485CorvaneDb.db";

// Configuration shared by several daemons.
inline constexpr const char* kDataSourcesCfg =
    "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg";
inline constexpr const char* kFixedPacketCfg =
    "/root/FixedPacketAppComponent/etc/Config/FixedPacketConfig.cfg";
inline constexpr const char* kJsonParametersDir = "/root/JSONParametersAppComponent/etc/Config/";
inline constexpr const char* kTamselWebCfg =
    "/root/TamselAppComponent/etc/Config/TamselAppWebConfig.cfg";
inline constexpr const char* kKestwinParametersCfg =
    "/root/KestwinAppComponent/etc/Config/KestwinAppConfigParameters.cfg";
inline constexpr const char* kKestwinCfg =
    "/root/KestwinAppComponent/etc/Config/KestwinAppConfig.cfg";
inline constexpr const char* kOvestaParametersCfg =
    "/root/OvestaAppComponent/etc/Config/OvestaAppConfigParameters.cfg";

// The collector (Corvane).
inline constexpr const char* kCorvaneConfigDir = "/root/CorvaneAppComponent/etc/Config/";
inline constexpr const char* kCorvaneGenericCfg =
    "/root/CorvaneAppComponent/etc/Config/CorvaneGeneric.cfg";
inline constexpr const char* kCorvaneLog = "/tmp/Log/CorvaneApp/CorvaneLog.txt";

// The meter poller (Pellmar).
inline constexpr const char* kPellmarConfigDir = "/root/PellmarComponent/etc/Config/";
inline constexpr const char* kLine1DevicesCfg =
    "/root/PellmarComponent/etc/Config/RS485DeviceConfig.cfg";
inline constexpr const char* kLine2DevicesCfg =
    "/root/PellmarComponent/etc/Config/RS485DeviceConfig2.cfg";
inline constexpr const char* kPellmarMqttCfg =
    "/root/PellmarComponent/etc/Config/PellmarMqttConfig.cfg";
inline constexpr const char* kPellmarLog = "/tmp/Log/Pellmar/EnergyMeterLogrotateLog.txt";
inline constexpr const char* kPellmarComStatusLog = "/tmp/Log/Pellmar/COMStatusLogs.txt";

// The HTTP forwarder (Quenby).
inline constexpr const char* kQuenbyServerCfg =
    "/root/QuenbyAppComponent/etc/Config/QuenbyServerClientConfig.cfg";
inline constexpr const char* kServerResponseString = "/root/serverresponsestring";
inline constexpr const char* kQuenbyLog = "/tmp/Log/QuenbyApp/QuenbyLog.txt";

// The MQTT forwarder (Ostrel).
inline constexpr const char* kOstrelConfigDir = "/root/OstrelAppComponent/etc/Config/";
inline constexpr const char* kOstrelExternalCfg =
    "/root/OstrelAppComponent/etc/Config/externalBrokerConfig.cfg";
inline constexpr const char* kOstrelInternalTopics =
    "/root/OstrelAppComponent/etc/Config/internalTopics.cfg";
inline constexpr const char* kOstrelExternalTopics =
    "/root/OstrelAppComponent/etc/Config/externalTopics.cfg";
inline constexpr const char* kOstrelCertDir = "/root/OstrelAppComponent/etc/Certs";
inline constexpr const char* kOstrelLog = "/tmp/Log/OstrelApp/OstrelLog.txt";

}  // namespace board

namespace topic {

// Everything on the local broker.
inline constexpr const char* kAllLocal = "IOCard1/#";

// Records of the acquisition daemons, to the collector.
inline constexpr const char* kAIOData = "IOCard1/K736/A/AIOData";
inline constexpr const char* kDIOData = "IOCard1/K736/D/DIOData";
inline constexpr const char* kTemperatureAlarm = "IOCard1/K736/T/TemperatureAlarm";
inline constexpr const char* kEnergyMeterData = "IOCard1/K736/E/EnergyMeterData";  // type 0
inline constexpr const char* kEnergyMeterAlarmData = "IOCard1/K736/E/EnergyMeterAlarmData";
inline constexpr const char* kRS232Data = "IOCard1/K736/E/RS232Data";
inline constexpr const char* kSNMPData = "IOCard1/K736/E/SNMPData";

// The meter poller's requests and answers.
inline constexpr const char* kAppDataMultiReq = "IOCard1/K736/E/AppDataMultiReq";
inline constexpr const char* kReadRequest = "IOCard1/K736/IREQ/EnergyMeterDataRequest";
inline constexpr const char* kWriteRequest = "IOCard1/K736/EREQ/EnergyMeterDataRequest";
inline constexpr const char* kReadRequestData = "IOCard1/K736/IREQ/EnergyMeterData";  // type 1
inline constexpr const char* kAppDataMultiReqAlarm = "IOCard1/K736/E/AppDataMultiReqAlarm";
inline constexpr const char* kAlarmEventChange = "IOCard1/K736/E/AlarmEventChange";

// The collector's DbPackets to the forwarders and their acknowledgements.
inline constexpr const char* kDbPacketsAndAcks = "IOCard1/K736/C/+";
inline constexpr const char* kRS485DbPacket = "IOCard1/K736/C/RS485DbPacket";
inline constexpr const char* kRS232DbPacket = "IOCard1/K736/C/RS232DbPacket";
inline constexpr const char* kDIODbPacket = "IOCard1/K736/C/DIODbPacket";
inline constexpr const char* kTemperatureDbPacket = "IOCard1/K736/C/TemperatureDbPacket";
inline constexpr const char* kAIODbPacket = "IOCard1/K736/C/AIODbPacket";
inline constexpr const char* kSNMPDbPacket = "IOCard1/K736/C/SNMPDbPacket";
inline constexpr const char* kRS485SendStatus = "IOCard1/K736/C/RS485SendStatus";
inline constexpr const char* kRS232SendStatus = "IOCard1/K736/C/RS232SendStatus";
inline constexpr const char* kDIOSendStatus = "IOCard1/K736/C/DIOSendStatus";
inline constexpr const char* kTemperatureSendStatus = "IOCard1/K736/C/TemperatureSendStatus";
inline constexpr const char* kAIOSendStatus = "IOCard1/K736/C/AIOSendStatus";
inline constexpr const char* kSNMPSendStatus = "IOCard1/K736/C/SNMPSendStatus";

// Server commands and their responses on the local broker.
inline constexpr const char* kCommand = "IOCard1/K736/EREQ/Command";
inline constexpr const char* kCommandResponse = "IOCard1/K736/EREQ/CommandResponse";

// The server's external broker.
inline constexpr const char* kExternalAll = "Gateway/#";
inline constexpr const char* kExternalCommand = "Gateway/K736/Command";
inline constexpr const char* kExternalCommandResponse = "Gateway/K736/CommandResponse";
inline constexpr const char* kExternalRS485 = "Gateway/K736/RS485";
inline constexpr const char* kExternalRS232 = "Gateway/K736/RS232";
inline constexpr const char* kExternalSNMP = "Gateway/K736/SNMP";
inline constexpr const char* kExternalDIO = "Gateway/K736/DIO";
inline constexpr const char* kExternalTemperature = "Gateway/K736/Temperature";
inline constexpr const char* kExternalAIO = "Gateway/K736/AIO";

}  // namespace topic

}  // namespace gwtest
