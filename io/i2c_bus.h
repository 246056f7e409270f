// The I2C character device as the converter driver uses it: open the device,
// select the slave, SMBus byte and word transfers, close.
//
// Two implementations stand behind one interface:
// - the board's: libi2c (i2c-tools) over the kernel's I2C_SMBUS ioctl on the
//   device node (/dev/i2c-1 below GATEWAY_ROOT when it is set);
// - the simulated ADS1015/ADS1115 (io/ads1x15_sim.h). Under GATEWAY_ROOT a
//   device node that is a plain file of the root tree is a scenario file of
//   the simulated converter, re-read on every open, so that a test or the
//   demo changes a running program's inputs by rewriting that file. On the
//   board (no GATEWAY_ROOT) the device node is always opened with libi2c.
//
// Every call returns as libi2c does: a value >= 0, or -1 with errno set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gw::io {

class I2cBus {
  public:
    virtual ~I2cBus() = default;
    // Opens the device node (board path) for reading and writing. The
    // descriptor (>= 0), or -1 with errno.
    virtual int Open(const std::string& board_path) = 0;
    // I2C_SLAVE: the 7-bit address of every later transfer. 0 or -1.
    virtual int SetSlave(int address) = 0;
    // SMBus "send byte": one byte, no register (the converter takes it as its
    // pointer register). 0 or -1.
    virtual int WriteByte(uint8_t value) = 0;
    // SMBus "write word data": command byte, then the word low byte first.
    // 0 or -1.
    virtual int WriteWordData(uint8_t command, uint16_t value) = 0;
    // SMBus "read word data": the word as received, low byte first
    // (0..65535), or -1.
    virtual int ReadWordData(uint8_t command) = 0;
    // Closes the device when open; safe to call again.
    virtual void Close() = 0;
};

// A new, closed bus of the kind described above.
std::unique_ptr<I2cBus> NewI2cBus();

// A new, closed bus on the kernel's I2C device alone (no simulation).
std::unique_ptr<I2cBus> NewLinuxI2cBus();

// Tests: makes NewI2cBus use `factory` in this process (an empty function
// returns to the default).
using I2cBusFactory = std::function<std::unique_ptr<I2cBus>()>;
void SelectI2cBusFactory(I2cBusFactory factory);

}  // namespace gw::io
