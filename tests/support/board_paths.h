// The board's fixed paths and the MQTT topics the tests drive the daemons
// by, in one place. Paths are board paths: a test takes them into its root
// tree with TempRoot::Path. Topics are those of the shipped configuration.
#pragma once

#include <string>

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
// Each ring's size file (in kCorvaneConfigDir) and the key that holds its
// number of rows, in the order of the record sources.
inline constexpr const char* kRingSizeKeys[6][2] = {
    {"AIOPerDatabaseCtrlConfig.cfg", "AIMaxRowsCount"},
    {"DIOPerDatabaseCtrlConfig.cfg", "DIMaxRowsCount"},
    {"TemperaturePerDatabaseCtrlConfig.cfg", "TemperatureMaxRowsCount"},
    {"RS485PerDatabaseCtrlConfig.cfg", "EMeterRS485MaxRowsCount"},
    {"RS232PerDatabaseCtrlConfig.cfg", "EMeterRS232MaxRowsCount"},
    {"SNMPPerDatabaseCtrlConfig.cfg", "SNMPMaxRowsCount"},
};
inline constexpr const char* kCorvaneGenericCfg =
    "/root/CorvaneAppComponent/etc/Config/CorvaneGeneric.cfg";
inline constexpr const char* kCorvaneLog = "/tmp/Log/CorvaneApp/CorvaneLog.txt";
// The collector's MQTT file, whose request topics the request scheduler reads too.
inline constexpr const char* kCorvaneMqttCfg =
    "/root/CorvaneAppComponent/etc/Config/CorvaneMqtt.cfg";
// Its rings of the other sources.
inline constexpr const char* kDIODb = "/velm/disk/AppData/K718/Corvane/Db/DIOCorvaneDB.db";
inline constexpr const char* kAIODb = "/velm/disk/AppData/K718/Corvane/Db/AIOCorvaneDB.db";
inline constexpr const char* kRS232Db = "/velm/disk/AppData/K718/Corvane/Db/RS232CorvaneDb.db";
inline constexpr const char* kSNMPDb = "/velm/disk/AppData/K718/Corvane/Db/SNMPCorvaneDb.db";
inline constexpr const char* kTemperatureDb =
    "/velm/disk/AppData/K718/Corvane/Db/TemperatureCorvaneDB.db";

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

// The digital I/O service (Kestwin). Its GPIO lines are files under
// kGpioDir: gpio<N>/direction and gpio<N>/value.
inline constexpr const char* kKestwinConfigDir = "/root/KestwinAppComponent/etc/Config/";
inline constexpr const char* kKestwinGenericCfg =
    "/root/KestwinAppComponent/etc/Config/KestwinAppGeneric.cfg";
inline constexpr const char* kKestwinOutputsCfg =
    "/root/KestwinAppComponent/etc/Config/WispenAppConfigParameters.cfg";
inline constexpr const char* kKestwinStatus = "/root/KestwinAppComponent/etc/Config/DIOStatus.txt";
inline constexpr const char* kGpioDir = "/sys/class/gpio/";
inline constexpr const char* kGpioExport = "/sys/class/gpio/export";
inline constexpr const char* kGpioUnexport = "/sys/class/gpio/unexport";
inline std::string GpioDir(unsigned gpio) {
    return std::string(kGpioDir) + "gpio" + std::to_string(gpio) + "/";
}

// The analog input service (Tamsel) and its converter (a scenario file of
// the simulated chip in the tests).
inline constexpr const char* kTamselConfigDir = "/root/TamselAppComponent/etc/Config/";
inline constexpr const char* kTamselAppCfg =
    "/root/TamselAppComponent/etc/Config/TamselAppConfig.cfg";
inline constexpr const char* kTamselGenericCfg =
    "/root/TamselAppComponent/etc/Config/TamselAppGeneric.cfg";
inline constexpr const char* kTamselLog = "/tmp/Log/Tamsel/TamselLog.txt";
inline constexpr const char* kI2cDevice = "/dev/i2c-1";

// The command processor (Ravelle) and the board programs it runs.
inline constexpr const char* kRavelleGenericCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleGeneric.cfg";
inline constexpr const char* kRavelleTopicsCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleTopics.cfg";
inline constexpr const char* kRavelleDbCtrlCfg =
    "/root/RavelleAppComponent/etc/Config/RavelleDatabaseCtrl.cfg";
inline constexpr const char* kRavelleDb = "/velm/disk/AppData/K718/Ravelle/Db/Ravelle.db";
inline constexpr const char* kRavelleLog = "/tmp/Log/RavelleApp/RavelleLog.txt";
inline constexpr const char* kReboot = "/sbin/reboot";
inline constexpr const char* kPowerRecycle = "/root/Pimbro/script/Mossbeck.sh";
inline constexpr const char* kSimSwitch = "/root/Cabrisk/script/Tolvane.sh";
// Where the tests' stand-ins of the board programs above record their runs.
inline constexpr const char* kBoardActions = "/tmp/BoardActions.txt";

// The SNMP poller (Dunmere).
inline constexpr const char* kDunmereParametersCfg =
    "/root/DunmereComponent/etc/Config/SNMPParametersConfig.cfg";
inline constexpr const char* kDunmereGenericCfg =
    "/root/DunmereComponent/etc/Config/SNMPGeneric.cfg";
inline constexpr const char* kDunmereLog = "/tmp/Log/Dunmere/SNMPLog.txt";

// The RS232 poller (Lorrick) and its line (a pty end in the tests; the
// simulated device holds the other end).
inline constexpr const char* kRS232DevicesCfg =
    "/root/LorrickComponent/etc/Config/RS232DeviceConfig.cfg";
inline constexpr const char* kLorrickLog = "/tmp/Log/Lorrick/LorrickLogrotateLog.txt";
inline constexpr const char* kSerialRS232 = "/dev/ttyHSL1";
inline constexpr const char* kSerialRS232Device = "/dev/simHSL1";
// The simulated devices' end of RS485 line 1.
inline constexpr const char* kSerialLine1Device = "/dev/simHSL0";

// The alarm trigger (Swandel).
inline constexpr const char* kSwandelGeneralCfg =
    "/root/AlarmComponent/etc/Config/GeneralConfig.cfg";
inline constexpr const char* kSwandelLog = "/tmp/Log/SwandelApp/SwandelLogrotateLog.txt";

// The request scheduler (Vendrik), which reads the collector's files: its
// log, and the system copy of the fixed-packet file (its RS485 switch).
inline constexpr const char* kVelmFixedPacketCfg =
    "/velm/etc/Velm/Config/FixedPacketAppComponent/FixedPacketConfig.cfg";
inline constexpr const char* kVendrikLog = "/tmp/Log/VendrikApp/VendrikLogs.txt";

// The temperature service (Ovesta) and its 1-wire sensors: one directory
// per sensor id with a temperature file (plain files in the tests).
inline constexpr const char* kOvestaLog = "/tmp/Log/OvestaApp/OvestaLog.txt";
inline constexpr const char* kOneWireDir = "/velm/1wire/";
// The GPIO line that powers the 1-wire bus (an output the service drives low).
inline constexpr unsigned kOneWirePowerGpio = 40;
inline std::string OneWireSensorFile(const std::string& id) {
    return std::string(kOneWireDir) + id + "/temperature";
}

// The rule engine (Wendle).
inline constexpr const char* kWendleGenericCfg =
    "/root/WendleAppComponent/etc/Config/WendleAppGeneric.cfg";
inline constexpr const char* kWendleLog = "/tmp/Log/WendleApp/WendleLog.txt";

// The test tools.
inline constexpr const char* kFessickCfg =
    "/root/DIUtilityIndividualTestComponent/etc/Config/DIUtilityconfig.cfg";
inline constexpr const char* kGombrelCfg =
    "/root/DOUtilityIndividualTestComponent/etc/Config/DOUtilityconfig.cfg";
inline constexpr const char* kNubbleCfg =
    "/root/ADCUtilityComponent/etc/Config/ADCUtilityConfig.cfg";
inline constexpr const char* kHarrowbyCfg =
    "/root/RS232UtilityComponent/etc/Config/RS232utilityConfig.cfg";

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

// The request scheduler's data request of the I/O services ("<,app,id,>").
inline constexpr const char* kAppDataReq = "IOCard1/K736/C/AppDataReq";
// The collector's alarm requests, on its notification of an event record.
inline constexpr const char* kAppDataReqAlarm = "IOCard1/K736/C/AppDataReqAlarm";

// The digital I/O service's requests and answers (EREQ: on behalf of the
// server, IREQ: of the gateway itself).
inline constexpr const char* kEreqDIOControlData = "IOCard1/K736/EREQ/DIOControlData";
inline constexpr const char* kIreqDIOControlData = "IOCard1/K736/IREQ/DIOControlData";
inline constexpr const char* kEreqDIORequest = "IOCard1/K736/EREQ/DIORequest";
inline constexpr const char* kIreqDIORequest = "IOCard1/K736/IREQ/DIORequest";
inline constexpr const char* kEreqDIORequestReply = "IOCard1/K736/EREQ/DIORequestReply";
inline constexpr const char* kIreqDIORequestReply = "IOCard1/K736/IREQ/DIORequestReply";
inline constexpr const char* kDIOEvent = "IOCard1/K736/D/DIOEvent";
inline constexpr const char* kDIEventCompleteRecord = "IOCard1/K736/D/DIEventCompleteRecord";

// The analog input service's requests and answers.
inline constexpr const char* kEreqAIOControlData = "IOCard1/K736/EREQ/AIOControlData";
inline constexpr const char* kIreqAIOControlData = "IOCard1/K736/IREQ/AIOControlData";
inline constexpr const char* kEreqAIORequest = "IOCard1/K736/EREQ/AIORequest";
inline constexpr const char* kIreqAIORequest = "IOCard1/K736/IREQ/AIORequest";
inline constexpr const char* kEreqAIOData = "IOCard1/K736/EREQ/AIOData";
inline constexpr const char* kIreqAIOData = "IOCard1/K736/IREQ/AIOData";
inline constexpr const char* kEreqAIORequestReply = "IOCard1/K736/EREQ/AIORequestReply";
inline constexpr const char* kIreqAIORequestReply = "IOCard1/K736/IREQ/AIORequestReply";
inline constexpr const char* kAIOAlarm = "IOCard1/K736/A/AIOAlarm";
inline constexpr const char* kAIOEvent = "IOCard1/K736/A/AIOEvent";
inline constexpr const char* kHealthEvent = "IOCard1/K736/C/HealthEvent";

// The command processor's other command pair and its READALL request.
inline constexpr const char* kIreqCommand = "IOCard1/K736/IREQ/Command";
inline constexpr const char* kIreqCommandResponse = "IOCard1/K736/IREQ/CommandResponse";
inline constexpr const char* kEreqALLRequest = "IOCard1/K736/EREQ/ALLRequest";

// The SNMP poller's requests and records.
inline constexpr const char* kAppDataMultiReqSNMP = "IOCard1/K736/E/AppDataMultiReqSNMP";
inline constexpr const char* kIreqSNMPDataRequest = "IOCard1/K736/IREQ/SNMPDataRequest";
inline constexpr const char* kAppDataMultiReqAlarmSNMP = "IOCard1/K736/E/AppDataMultiReqAlarmSNMP";
inline constexpr const char* kIreqSNMPData = "IOCard1/K736/IREQ/SNMPData";
inline constexpr const char* kSNMPAlarmData = "IOCard1/K736/E/SNMPAlarmData";

// The RS232 poller's requests and records.
inline constexpr const char* kAppDataMultiReqRS232 = "IOCard1/K736/E/AppDataMultiReqRS232";
inline constexpr const char* kIreqRS232DataRequest = "IOCard1/K736/IREQ/RS232DataRequest";
inline constexpr const char* kAppDataMultiReqAlarmRS232 =
    "IOCard1/K736/E/AppDataMultiReqAlarmRS232";
inline constexpr const char* kIreqRS232Data = "IOCard1/K736/IREQ/RS232Data";
inline constexpr const char* kRS232AlarmData = "IOCard1/K736/E/RS232AlarmData";

// The alarm trigger's change records.
inline constexpr const char* kRegisterChange = "IOCard1/K736/E/RegisterChange";

// The temperature service's requests and records.
inline constexpr const char* kEreqTemperatureRequest = "IOCard1/K736/EREQ/TemperatureRequest";
inline constexpr const char* kEreqTemperatureRequestReply =
    "IOCard1/K736/EREQ/TemperatureRequestReply";
inline constexpr const char* kTemperatureData = "IOCard1/K736/T/TemperatureData";
inline constexpr const char* kTemperatureEvent = "IOCard1/K736/T/TemperatureEvent";

}  // namespace topic

}  // namespace gwtest
