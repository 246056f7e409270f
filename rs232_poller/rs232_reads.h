// Reading one RS232 device with a Modbus RTU read request through the serial
// layer, and the RS232DataRecord built from what it answered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/serial_line.h"
#include "records/io_fixed_packet_config.h"
#include "rs232_poller/rs232_config.h"

namespace gw::rs232 {

// Record types of the three request kinds.
constexpr int kRecordMulti = 0;
constexpr int kRecordData = 1;
constexpr int kRecordAlarm = 2;

// The settings and values this record's form depends on, over their ranges
// (any other value behaves as one of these): the collector's reader is run
// over every combination of them (tests/roundtrip). A new setting of the
// record belongs here.
constexpr int32_t kSiteIDEnableRange[] = {0, 1, 2};
constexpr int kRecordTypeRange[] = {kRecordMulti, kRecordData, kRecordAlarm};
constexpr bool kReadOkRange[] = {false, true};

// The data text of a read: status, start register, function code, register
// count and start mark, the data, the end mark; each in double quotes and
// followed by ",". With `ok`, `data` holds the register bytes (high byte
// first) of the read, each written "%X" and joined by "-"; without, the
// failure text holds FailureDataCharacter once per byte (2 x
// NumberOfRegisters).
std::string DataText(bool ok, const RS232Device& device, const records::IoFixedPacketConfig& fp,
                     const std::vector<uint8_t>& data);

// What a request asks of one device read.
struct RecordHeader {
    int32_t device_number = 0;  // 1-based position in the device file
    int record_type = kRecordMulti;
    int32_t req_id = 0;
    int32_t interface_id = 0;
};

// RS232DataRecord: device number, SiteID (when SiteIDEnable is 1), record
// type, request id, interface id, MeterID, "Model", EnergyMeterType, SlaveID,
// the data text, "stamp", "00", "00:00:00". Fields are written whole.
std::string BuildRS232Record(const RecordHeader& header, const RS232Device& device,
                             const records::IoFixedPacketConfig& fp, const std::string& data_text,
                             const std::string& stamp);

// ReadRS232Registers: one attempt (open, set up, up to five exchanges, close)
// on `line`. The register bytes of an answer that passed every check go to
// `data`. The answer's length on success, -1 otherwise.
int ReadRS232Registers(io::SerialLine& line, const RS232Device& device, int n,
                       std::vector<uint8_t>& data);

// ReadRS232Meter: up to MaxNoOfRetries attempts on device header.device_number,
// 500 ms after each failed one, then the record (the failure record when
// every attempt failed) handed to `publish`.
void ReadRS232Meter(io::SerialLine& line, const LorrickParams& params, const RecordHeader& header,
                    const std::function<void(const std::string&)>& publish);

}  // namespace gw::rs232
