/*
 * Holds one constant row of names, paths, texts and slot numbers per record source, and builds a
 * sample record for a source from the site settings. SourceInfo hands out a reference into the
 * table, so shared code takes its differences from the row instead of branching on the source.
 * SourceSampleRecord does not use the table: it depends only on its arguments, and its identifier
 * fields follow the same enable flags as the producers' records.
 */
#include "collector/source_info.h"

namespace {

// Rows are found by position, so their order must follow the values of Source, and each row's
// values must follow the member order of CorvaneSourceInfo. In every row ack_slot is topic_slot +
// 10: SNMP has 7 and 17, and slot 16 is Temperature's alarm slot. Unlisted record slots become 0,
// so {1, 4} is stored as 1, 4, 0. RS485 fills all three and has no closing 0, so a loop must also
// stop at kMaxRecordSlots.
const CorvaneSourceInfo kSources[kSourceCount] = {
    {Source::kAIO,
     "AIO",
     "AI",
     "AIOCorvaneDB.db",
     "AIO_table",
     "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/AIOPerDatabaseCtrlConfig.cfg",
     "WriteAICVDBRecords",
     "UpdateAIDBRecord",
     "ReadAICVDBRecordAndPublish",
     "SendUnsentAICVDBRecords",
     "There are no AIDBrecords which are need to be read and publish",
     "AIO DataBase written Successfully",
     "Failure: Fail to write AIO Database",
     false,
     1,
     11,
     {1, 4},
     4},
    {Source::kDIO,
     "DIO",
     "DI",
     "DIOCorvaneDB.db",
     "DIO_table",
     "/root/CorvaneAppComponent/etc/Config//DIOPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/DIOPerDatabaseCtrlConfig.cfg",
     "WriteDIOCVDBRecords",
     "UpdateDIODBRecord",
     "ReadDIOCVDBRecordAndPublish",
     "SendUnsentDIOCVDBRecords",
     "There are no DIODBrecords which are need to be read and publish",
     "DIO DataBase written Successfully",
     "Failure: Fail to write DIO Database",
     false,
     2,
     12,
     {2, 3},
     3},
    {Source::kTemperature,
     "Temperature",
     "Temperature",
     "TemperatureCorvaneDB.db",
     "Temperature_table",
     "/root/CorvaneAppComponent/etc/Config/TemperaturePerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/TemperaturePerDatabaseCtrlConfig.cfg",
     "WriteTemperatureCVDBRecords",
     "UpdateTemperatureDBRecord",
     "ReadTemperatureCVDBRecordAndPublish",
     "SendUnsentTemperatureCVDBRecords",
     "There are no TemperatureDBrecords which are need to be read and publish",
     "Temperature DataBase written Successfully",
     "Failure: Fail to write TEMPERATURE Database",
     false,
     3,
     13,
     {7, 16},
     16},
    {Source::kRS485,
     "RS485",
     "EMeterRS485",
     "EMeterRS485CorvaneDb.db",
     "EnergyMeter_RS485_table",
     "/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/RS485PerDatabaseCtrlConfig.cfg",
     "WriteRS485CVDBRecords",
     "UpdateRS485DBRecord",
     "ReadRS485CVDBRecordAndPublish",
     "SendUnsentRS485CVDBRecords",
     "There are no RS485DBRecord which are need to be read and publish",
     "Success: EMeter RS485 Line %d Database Written Successfully",
     "Failure: Fail to write RS485 Line %d Database",
     true,
     4,
     14,
     {5, 6, 9},
     9},
    {Source::kRS232,
     "RS232",
     "EMeterRS232",
     "RS232CorvaneDb.db",
     "RS232_table",
     "/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/RS232PerDatabaseCtrlConfig.cfg",
     "WriteRS232CVDBRecords",
     "UpdateRS232DBRecord",
     "ReadRS232CVDBRecordAndPublish",
     "SendUnsentRS232CVDBRecords",
     "There are no RS232DBRecord which are need to be read and publish",
     "Success: EMeter RS232 Database Written Successfully",
     "Failure: Fail to write RS232 Database",
     true,
     5,
     15,
     {8},
     0},
    {Source::kSNMP,
     "SNMP",
     "SNMP",
     "SNMPCorvaneDb.db",
     "SNMP_table",
     "/root/CorvaneAppComponent/etc/Config/SNMPPerDatabaseColumnsConfig.cfg",
     "/root/CorvaneAppComponent/etc/Config/SNMPPerDatabaseCtrlConfig.cfg",
     "WriteSNMPCVDBRecords",
     "UpdateSNMPDBRecord",
     "ReadSNMPCVDBRecordAndPublish",
     "SendUnsentSNMPCVDBRecords",
     "There are no SNMPDBRecord which are need to be read and publish",
     "Success: EMeter SNMP Line 1 Database Written Successfully",
     "Failure: Fail to write SNMP Line 1 Database",
     true,
     7,
     17,
     {10, 20},
     20},
};

}  // namespace

const CorvaneSourceInfo& SourceInfo(Source src) {
    // The index is not checked: src must be one of the six sources. The reference stays valid for
    // the whole run.
    return kSources[src];
}

std::string SourceSampleRecord(Source src, const CorvaneSiteConfigT& site) {
    // The producers write the identifiers they read from the same file, each
    // kept to kProducerIdChars characters; a text with `","` inside gives as
    // many fields in their records as here.
    const auto id = [](int32_t enable, const std::string& text) {
        // Always gives a quoted field, empty unless the flag is exactly 1. With the flag 1, a text
        // of 120 characters gives 99 and the two quotes; with the flag 0 or 2 the result is just
        // the two quotes.
        return "\"" + (enable == 1 ? text.substr(0, kProducerIdChars) : std::string()) + "\"";
    };
    const std::string device_id = id(site.i32_DeviceIDEnable, site.i8_DeviceID);
    // For RS485 and SNMP the whole field comes or goes, comma included, so their field count
    // changes by one with DeviceIDEnable. DIO and Temperature use device_id itself, which keeps
    // its place even when empty.
    const std::string device = site.i32_DeviceIDEnable == 1 ? device_id + "," : "";
    switch (src) {
        // The only record here that takes nothing from the site settings.
        case Source::kAIO:
            return "\"<\",\"K718\",0,1,55,\"1.00_2.00\",\"2024-05-01 10:00:00\",0,"
                   "\"0000-00-00 00:00:00\",\">\"";
        // Ten fields whatever DeviceIDEnable is, provided the id holds no quote-comma-quote
        // sequence; Temperature has the same layout.
        case Source::kDIO:
            return "\"<\"," + device_id +
                   ",0,1,\"99\",\"1_0_1_0_8_8_8_8\",\"01/05/2024 10:00:00\",0,"
                   "\"00/00/00 00:00:00\",\">\"";
        case Source::kTemperature:
            return "\"<\"," + device_id +
                   ",0,1,\"99\",\"21.50\",\"01/05/2024 10:00:00\",0,"
                   "\"00/00/00 00:00:00\",\">\"";
        // Twenty fields, or 21 with the device id. Unlike the other records this one ends with a
        // comma, which a splitter must not be surprised by.
        case Source::kRS485:
            return device +
                   "0,1,1,1,\"M1\",1,1,\"192.168.1.10\",\"255\",\"40001\",\"3\",\"2\",\"<\","
                   "\"0001-0002\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\",";
        case Source::kRS232: {
            // The condition has already tested the flag, so id gets a literal 1. Without
            // SiteIDEnable the field is left out altogether: 17 fields instead of 18. The braces
            // around this case keep the initialised local out of reach of the later labels, which
            // C++ would otherwise reject.
            const std::string site_id =
                site.i32_SiteIDEnable == 1 ? id(1, site.i8_SiteID) + "," : "";
            return site_id +
                   "0,1,1,1,\"M1\",1,1,\"255\",\"0\",\"3\",\"2\",\"<\",\"AB-CD\",\">\","
                   "\"2024-05-01 10:00:00\",\"00\",\"00:00:00\"";
        }
        // Fifteen fields, or 16 with the device id; the data text is a name and value joined by a
        // colon.
        case Source::kSNMP:
            return device +
                   "0,1,1,1,\"M1\",\"ups\",\"10.0.0.5\",161,\"255\",\"<\","
                   "\"upsInputVoltage:230\",\">\",\"2024-05-01 10:00:00\",\"00\",\"00:00:00\"";
        // Any value outside the six sources gives an empty text.
        default:
            return std::string();
    }
}
