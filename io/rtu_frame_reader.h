// Modbus RTU framing by silence on a serial line: a frame ends when the line
// has stayed silent for 3.5 character times (Modbus over serial line,
// 2.5.1.1), so a query that the driver hands over in pieces is still read as
// one frame. Used by the Modbus gateway, which stands on the line as a slave
// and must take each query of the master whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::io {

// The largest RTU frame the protocol allows (address, PDU of 253 bytes, CRC).
constexpr size_t kMaxRtuFrame = 256;

// 3.5 character times of a line in microseconds: a character is 1 start
// bit, the data bits, a parity bit when `parity` is on, and the stop bits.
// Never below 1750 us, the fixed value the protocol sets for rates above
// 19200 baud (and what the timers of a fast line can still tell apart).
uint32_t RtuFrameSilenceMicros(int32_t baud_rate, int32_t data_bits, bool parity,
                               int32_t stop_bits);

// Reads one frame from `fd`: waits at most `wait_ms` milliseconds for its
// first byte, then keeps reading until the line has been silent for
// `silence_us` microseconds. Bytes beyond `capacity` are read and dropped,
// and `*overlong` (when given) says so. Returns the bytes stored (> 0), 0
// when nothing came within `wait_ms`, or -1 on an error (errno tells which).
// Nothing is flushed: what arrives after the silence is the next frame.
int ReadRtuFrame(int fd, uint8_t* buffer, size_t capacity, int wait_ms, uint32_t silence_us,
                 bool* overlong = nullptr);

}  // namespace gw::io
