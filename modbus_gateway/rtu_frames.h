// The frames the gateway handles: the master's RTU query and its check, the
// Modbus TCP request made from it (MBAP header and PDU), the RTU answer made
// from the TCP answer, and the RTU exception frame. The CRC is the one of
// io/modbus_rtu_frame.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modbus_gateway/gateway_types.h"

namespace gw::gateway {

// Exception codes the gateway writes.
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kGatewayPathUnavailable = 0x0A;
constexpr uint8_t kGatewayTargetFailed = 0x0B;

constexpr size_t kExceptionLength = 5;
constexpr size_t kMbapHeaderLength = 7;  // transaction, protocol, length, unit id

// True for the function codes the gateway forwards: 1-6, 15 and 16.
bool SupportedFunctionCode(uint8_t function);

// validate_rtu_query: 1 for an unsupported function code (tested first, so
// even a frame with a bad CRC gets exception 01), -1 for an invalid frame,
// 0 for a valid one. Invalid: fewer than 4 bytes, a length that is not the
// one of its function code (codes 1-6: 8 bytes; 15 and 16: 9 + byte count,
// byte count at most 246), or a CRC mismatch.
int ValidateRtuQuery(const uint8_t* frame, size_t n);

// Fills the query record from a valid frame.
void FillCommandData(const uint8_t* frame, size_t n, CommandData& query);

// build_mbap_query: the Modbus TCP request of a query into `out` (at least
// 7 + 6 + 259 bytes); returns the number of bytes to send.
size_t BuildMbapQuery(const CommandData& query, uint8_t* out);

// tcp_to_rtu_response: the RTU answer of a whole TCP answer (MBAP header and
// PDU): the query's slave id, the answer's PDU, the CRC. Returns its length
// (r - 4), or 0 when the answer holds no function code (no answer at all).
size_t TcpToRtuResponse(const uint8_t* answer, size_t r, uint8_t slave, uint8_t* out);

// build_rtu_exception: slave id, function code | 0x80, exception code, CRC;
// returns 5.
size_t BuildRtuException(uint8_t slave, uint8_t function, uint8_t code, uint8_t* out);

}  // namespace gw::gateway
