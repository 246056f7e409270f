// The gateway's side of the serial line: the master's line set up raw
// through the serial layer of io/, one RTU frame read at a time (framed by
// silence), and answer frames written; every read and write under the one
// serial mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "io/serial_line.h"
#include "modbus_gateway/gateway_types.h"

namespace gw::gateway {

// How long the serial master loop waits for the first byte of a query.
constexpr int kFrameWaitMs = 50;

// The serial layer's settings of the gateway's line, printing the lines of
// the set-up ("parity disabled", "Invalid value for Databits", ...). -1 for a
// value the gateway refuses (a baud rate outside the table without a line).
int LineSettings(const SerialPortConfig& config, gw::io::SerialSettings* settings);

class GatewaySerial {
  public:
    GatewaySerial() : line_(false) {}

    // setup_serial_port: opens the device and makes the line raw with the
    // configured speed, parity (0 none, 1 even: PARENB set, PARODD cleared),
    // data bits and stop bits. The descriptor (> 0), or -1 with the reason
    // printed (a baud rate outside the table gives -1 without a line).
    int Setup(const SerialPortConfig& config);

    // read_serial_frame: under the serial mutex, waits at most 50 ms for a
    // query and reads it whole. When bytes came, prints "Buffer recieved : "
    // and the bytes. The count (> 0; an overlong frame counts as
    // `capacity` + 1, never valid), 0 when nothing came, -1 on an error.
    int ReadFrame(uint8_t* buffer, size_t capacity);

    // write_serial_frame: one write of `frame` under the serial mutex; the
    // result of write().
    long WriteFrame(const uint8_t* frame, size_t length);

    int Descriptor() const { return line_.Descriptor(); }

  private:
    gw::io::SerialLine line_;
    uint32_t silence_us_ = 0;
    std::mutex mutex_;  // every read from and write to the line
};

}  // namespace gw::gateway
