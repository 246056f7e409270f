// The collector's reading of the forwarders' send-status acknowledgements
// (HandleSendStatusAcknowledgement: "<,read time,record number,status,sent
// time,>" cut into its fields and written into the matching row of the
// source's ring) over arbitrary payloads, with the real rings of a scratch
// root (fuzz_collector_root.h) that hold one stored record per source, so
// that an acknowledgement can match a row. Every 64 acknowledgements the
// rings are checked as in fuzz_collector_dispatcher.
// Input: byte 0 the source (modulo 6), the rest the payload; a payload that
// begins "<,@," gets the read time of the source's stored row in place of the
// "@" (the collector stamps its rows with the time they arrived, which an input
// cannot know).
#include <cstddef>
#include <cstdint>
#include <string>

#include "collector/ack_update.h"
#include "collector/dispatcher.h"
#include "tests/fuzz/fuzz_collector_root.h"

namespace {

CorvaneMainStructure* StartWithRows() {
    CorvaneMainStructure* s = gwfuzz::StartCollector("ack_collector");
    const char* records[][2] = {
        {"IOCard1/K736/A/AIOData",
         "\"<\",\"K718\",0,5,55,\"1.23_4.56\",\"2024-05-01 10:00:00\",0,\"0000-00-00 "
         "00:00:00\",\">\""},
        {"IOCard1/K736/D/DIOData",
         "\"<\",\"GW0001\",0,12,\"99\",\"1-0-1-1\",\"01/05/2024 10:00:00\",0,\"00/00/00 "
         "00:00:00\",\">\""},
        {"IOCard1/K736/T/TemperatureData",
         "\"<\",\"GW0001\",0,13,\"99\",\"21.5-99.99\",\"01/05/2024 10:00:00\",0,\"00/00/00 "
         "00:00:00\",\">\""},
        {"IOCard1/K736/E/EnergyMeterData",
         "2,\"GW0001\",0,7,1,1,\"EM6400\",0,1,\"\",\"255\",\"40001\",\"3\",\"4\",\"<\","
         "\"0001-0002-0003-0004\",\">\",\"2024-05-01 10:00:00\",0,0,\"00\",\"00:00:00\","},
        {"IOCard1/K736/E/RS232Data",
         "1,\"SITE0001\",0,8,1,1,\"RS232M\",0,1,\"255\",\"40001\",\"3\",\"2\",\"<\","
         "\"01-02-03-04\",\">\",\"2024-05-01 10:00:00\",\"00\",\"00:00:00\""},
        {"IOCard1/K736/E/SNMPData",
         "3,\"GW0001\",0,9,1,3,\"UPS1\",\"ups\",\"10.0.0.5\",161,\"255\",\"<\","
         "\"upsBatteryStatus:2-upsInputVoltage:230\",\">\",\"2024-05-01 10:00:00\",\"00\","
         "\"00:00:00\""},
    };
    for (const auto& record : records) {
        const std::string payload = record[1];
        HandleCorvaneMessage(s, record[0], payload.data(), payload.size());
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CorvaneMainStructure* s = StartWithRows();
    static unsigned acknowledgements = 0;
    if (size < 1) {
        return 0;
    }
    const Source src = static_cast<Source>(data[0] % kSourceCount);
    std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    if (payload.compare(0, 4, "<,@,") == 0) {
        payload.replace(2, 1, s->CorvaneDBData.i8_ReadTimeStamp[src]);
    }
    HandleSendStatusAcknowledgement(s, src, payload.data(), payload.size());
    if (++acknowledgements % 64 == 0) {
        gwfuzz::CheckRings(*s);
    }
    return 0;
}
