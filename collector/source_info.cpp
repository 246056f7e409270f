#include "collector/source_info.h"

namespace {

const CorvaneSourceInfo kSources[kSourceCount] = {
    {Source::kAIO, "AIO", "AI", "AIOCorvaneDB.db", "AIO_table",
     "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseCtrlConfig.cfg", "WriteAICVDBRecords",
     "UpdateAIDBRecord", "ReadAICVDBRecordAndPublish", "SendUnsentAICVDBRecords",
     "There are no AIDBrecords which are need to be read and publish",
     "AIO DataBase written Successfully", "Failure: Fail to write AIO Database", false, 1, 11},
    {Source::kDIO, "DIO", "DI", "DIOCorvaneDB.db", "DIO_table",
     "/root/CorvaneAppComponent/etc/Config//DIOPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/DIOPerDatabaseCtrlConfig.cfg", "WriteDIOCVDBRecords",
     "UpdateDIODBRecord", "ReadDIOCVDBRecordAndPublish", "SendUnsentDIOCVDBRecords",
     "There are no DIODBrecords which are need to be read and publish",
     "DIO DataBase written Successfully", "Failure: Fail to write DIO Database", false, 2, 12},
    {Source::kTemperature, "Temperature", "Temperature", "TemperatureCorvaneDB.db",
     "Temperature_table",
     "/root/CorvaneAppComponent/etc/Config/TemperaturePerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/TemperaturePerDatabaseCtrlConfig.cfg",
     "WriteTemperatureCVDBRecords", "UpdateTemperatureDBRecord",
     "ReadTemperatureCVDBRecordAndPublish", "SendUnsentTemperatureCVDBRecords",
     "There are no TemperatureDBrecords which are need to be read and publish",
     "Temperature DataBase written Successfully", "Failure: Fail to write TEMPERATURE Database",
     false, 3, 13},
    {Source::kRS485, "RS485", "EMeterRS485", "EMeterRS485CorvaneDb.db", "EnergyMeter_RS485_table",
     "/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseCtrlConfig.cfg", "WriteRS485CVDBRecords",
     "UpdateRS485DBRecord", "ReadRS485CVDBRecordAndPublish", "SendUnsentRS485CVDBRecords",
     "There are no RS485DBRecord which are need to be read and publish",
     "Success: EMeter RS485 Line %d Database Written Successfully",
     "Failure: Fail to write RS485 Line %d Database", true, 4, 14},
    {Source::kRS232, "RS232", "EMeterRS232", "RS232CorvaneDb.db", "RS232_table",
     "/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseCtrlConfig.cfg", "WriteRS232CVDBRecords",
     "UpdateRS232DBRecord", "ReadRS232CVDBRecordAndPublish", "SendUnsentRS232CVDBRecords",
     "There are no RS232DBRecord which are need to be read and publish",
     "Success: EMeter RS232 Database Written Successfully", "Failure: Fail to write RS232 Database",
     true, 5, 15},
    {Source::kSNMP, "SNMP", "SNMP", "SNMPCorvaneDb.db", "SNMP_table",
     "/root/CorvaneAppComponent/etc/Config/SNMPPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/SNMPPerDatabaseCtrlConfig.cfg", "WriteSNMPCVDBRecords",
     "UpdateSNMPDBRecord", "ReadSNMPCVDBRecordAndPublish", "SendUnsentSNMPCVDBRecords",
     "There are no SNMPDBRecord which are need to be read and publish",
     "Success: EMeter SNMP Line 1 Database Written Successfully",
     "Failure: Fail to write SNMP Line 1 Database", true, 7, 17},
};

}  // namespace

const CorvaneSourceInfo& SourceInfo(Source src) {
    return kSources[src];
}
