// Meter reads: every block of one meter over Modbus RTU or TCP, joined into
// the register field of its meter data record, which is then published.
#pragma once

#include <cstdint>
#include <string>

#include "meter_poller/poller_io.h"

namespace gw::meter {

// Record types, which also pick the publish topic.
enum RecordType : int32_t {
    kRecordMulti = 0,     // AppDataMultiReq or own-timer read: PellmarPubTopic1
    kRecordInternal = 1,  // read request: PellmarPubTopic2
    kRecordAlarm = 2,     // alarm data request: PellmarPubTopic4
};

// One meter to read, carried with its request instead of through shared fields.
struct MeterRequest {
    int32_t record_type = kRecordMulti;
    int32_t req_id = 0;
    int32_t line = 1;          // 1 or 2
    int32_t meter = 1;         // position in the line, from 1
    int32_t alarm_status = 0;  // masks carried by type 2 records only
    int32_t event_status = 0;
};

// One block as it ends up in the record.
struct BlockResult {
    bool read = false;  // status 255 when read, 0 when filled
    std::string text;   // the block text (with its "%d-%d-" prefix in multi-block mode)
};

// Reads block `block` (from 0) of the meter with up to MaxNoOfRetries tries,
// 100 ms after each failed one. The caller holds the bus lock.
BlockResult ReadEnergyMeterBlock(const SendParams& params, int32_t line, int32_t meter,
                                 int32_t block);

// The register field (record fields 11 to 17) from the meter's block results;
// the head is that of the last block.
std::string BuildRegisterField(const SendParams& params, const MeterConfig& meter,
                               const BlockResult* blocks, int32_t count);

// Reads every block of the meter under the bus lock and publishes its meter
// data record. A meter without blocks is not read. Returns 0 when a record
// was published, -1 otherwise.
int ReadMeter(PollerIo& io, const MeterRequest& request);

}  // namespace gw::meter
