// Meter writes: holding registers and coils written over Modbus RTU on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meter_poller/poller_io.h"

namespace gw::meter {

constexpr int kMaxWriteValues = 150;
constexpr int kMaxWriteRegisters = 123;  // function code 16, the protocol limit

// A parsed and checked write request.
struct WriteRequest {
    int32_t req_id = 0;
    int32_t line = 0;
    int32_t slave = 0;
    int32_t function_code = 0;
    int32_t start_register = 0;
    int32_t count = 0;             // the count the request names
    int32_t meter = 0;             // position of the meter whose SlaveID matches, from 1
    std::vector<uint16_t> values;  // the values given (never more than 150)
    std::string command;           // the request text, first 99 characters
};

// Reads a WriteRs485Request "<,req,line,slave,fc,start,count,v1,...,vn>" with
// the reader beside its writer (records/meter_request.h: six whole numbers,
// then hexadecimal values 0..FFFF, the last closed by ">") and
// checks every value before use: line 1 or 2; slave 1..247 matching a meter of
// the line; function code 5, 6, 15 or 16; count 1..150 (16: at most 123; 15:
// no more coils than values given); protocol addresses within 0..65535.
// What the numbers name is checked before the values. Returns an empty text
// and fills `request` when it may be written; otherwise the reason it is
// refused.
std::string ParseWriteRequest(const SendParams& params, const std::string& payload,
                              WriteRequest& request);

// Writes the request over RTU on the meter's serial device under the bus
// lock: 0 after an acknowledged write (or when FC5/FC6 name a count other than
// 1, which writes nothing), -1 when no context, connection or write.
int WriteMeter(PollerIo& io, const WriteRequest& request);

}  // namespace gw::meter
