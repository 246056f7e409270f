// The serial port layer of the RS232 port over termios, without a Modbus
// library: open, set the line parameters, write a frame, read an answer,
// close. The RS232 poller and the RS232 test tool use it, one port at a time
// per SerialLine.
//
// The line is always raw (no echo, no character translation, no signal
// characters): a Modbus device must never get its own answer back. The port is
// opened non-blocking with CLOCAL set, so a missing carrier never blocks the
// open, then made blocking again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct termios;

namespace gw::io {

// The line parameters of one device.
struct SerialSettings {
    int32_t baud_rate = 0;     // 50 .. 38400 or 115200
    int32_t flow_control = 0;  // 0 none, 1 RTS/CTS, 2 XON/XOFF
    int32_t parity = 0;        // 0 none, 1 odd, 2 even
    int32_t data_bits = 0;     // 5 .. 8
    int32_t stop_bits = 0;     // 1 or 2
    uint32_t delay_ms = 0;     // read time-out: the silence that ends an answer
};

class SerialLine {
  public:
    // `trace_descriptor` false leaves out the lines naming the descriptor
    // ("Opened the file descriptor %d", "Before closing ...", "Closed ...",
    // "Writing into the file descriptor = %d"), as the test tool prints.
    explicit SerialLine(bool trace_descriptor = true) : trace_(trace_descriptor) {}
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // RS232Port_Open: prints "Port is devicename = %s\n" and opens the device
    // (board path, taken below the root tree) read/write, not as the
    // controlling terminal, close-on-exec. A port still open is closed first.
    // 0, or -1 after "Port open failed Exiting RS232 open port " and the
    // system error.
    int Open(const std::string& device);
    // RS232Port_Close: -1 when no port is open or close fails, else 0.
    int Close();
    // RS232Port_Init: raw mode, then baud rate, data bits, stop bits, parity
    // and flow control; VMIN 0 and VTIME delay / 100. -1 when no port is open
    // or a value is unsupported (the port's attributes stay as they were).
    int Init(const SerialSettings& settings);
    // RS485Port_Write_Data: one write of the bytes; its result, or -1 when no
    // port is open.
    long Write(const uint8_t* bytes, size_t count);
    // RS232Port_Read_Data: reads until `expected` bytes have come or the
    // line stays silent for the delay of Init; then discards what is still
    // queued. The count read (0 when nothing came), or -1 on an error.
    int Read(uint8_t* buffer, size_t expected);

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::string& PortName() const { return name_; }

  private:
    bool trace_;
    int fd_ = -1;
    std::string name_;
    uint32_t delay_ms_ = 0;
};

// The line parameters of `settings` applied to `tio` on top of raw mode (what
// Init sets on the port). -1, with `tio` untouched, for a value the layer
// does not support: a baud rate outside its table (57600 among them), data
// bits outside 5..8, stop bits other than 1 or 2, parity or flow control
// outside 0..2.
int ApplySerialSettings(struct termios& tio, const SerialSettings& settings);

// nanosleep for `microseconds`.
void SleepInMicroSecond(uint32_t microseconds);

}  // namespace gw::io
