// Drives the Modbus gateway's handling of a query taken off the serial line,
// as its master loop does: the verdict on the frame (an overlong frame by its
// function code alone), the exception frame for an unsupported function code,
// and for a valid query the query record and the Modbus TCP request made of
// it. The request must be the PDU of the query behind a consistent MBAP
// header, within the gateway's request buffer.
//
// Input: one mode byte (bit 0: append the frame's correct CRC, so that the
// paths after a valid CRC are reached at once), then the frame as read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io/modbus_rtu_frame.h"
#include "io/rtu_frame_reader.h"
#include "modbus_gateway/rtu_frames.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

using namespace gw::gateway;

using gwfuzz::Require;

// The gateway's request buffer.
constexpr size_t kRequestBuffer = 512;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    gwfuzz::QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    std::vector<uint8_t> read(data + 1, data + size);
    if ((data[0] & 1u) != 0) {
        const uint16_t crc = gw::io::ModbusCRC16(read.data(), read.size());
        read.push_back(static_cast<uint8_t>(crc >> 8));
        read.push_back(static_cast<uint8_t>(crc & 0xFFu));
    }
    const size_t n = read.size();
    if (n < 1) {
        return 0;  // nothing read: the loop waits on
    }
    // What the loop keeps of the frame, in a buffer of exactly that size so
    // that any read past it is caught.
    const size_t stored = n > gw::io::kMaxRtuFrame ? gw::io::kMaxRtuFrame : n;
    std::vector<uint8_t> frame(read.begin(), read.begin() + static_cast<long>(stored));

    const int verdict = n > gw::io::kMaxRtuFrame ? (SupportedFunctionCode(frame[1]) ? -1 : 1)
                                                 : ValidateRtuQuery(frame.data(), stored);
    Require(verdict == -1 || verdict == 0 || verdict == 1);
    if (verdict == 1) {
        Require(!SupportedFunctionCode(frame[1]));
        uint8_t exception[kExceptionLength];
        Require(BuildRtuException(frame[0], frame[1], kIllegalFunction, exception) ==
                kExceptionLength);
        Require(exception[1] == (frame[1] | 0x80u));
        return 0;
    }
    if (verdict == -1) {
        return 0;
    }

    Require(stored >= 8 && SupportedFunctionCode(frame[1]));
    CommandData query;
    query.transactionId = static_cast<uint16_t>(stored * 7);
    FillCommandData(frame.data(), stored, query);
    Require(query.slaveId == frame[0] && query.functionCode == frame[1]);
    std::vector<uint8_t> request(kRequestBuffer);
    const size_t length = BuildMbapQuery(query, request.data());
    Require(length <= kRequestBuffer);
    Require(((request[4] << 8) | request[5]) == static_cast<int>(length - 6));
    Require(request[6] == frame[0]);
    // The PDU goes over as it came, without the slave address and the CRC.
    Require(length - 7 == stored - 3);
    Require(std::memcmp(request.data() + 7, frame.data() + 1, stored - 3) == 0);
    return 0;
}
