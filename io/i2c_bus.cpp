/*
 * Carries the bus calls out as SMBus requests through libi2c on one descriptor. Open sets that
 * descriptor, and SetSlave and the transfers work on it until Close. Since the kernel keeps the
 * slave address with the open descriptor, SetSlave has to follow each Open and come before the
 * first transfer.
 */
#include "io/i2c_bus.h"

extern "C" {
#include <i2c/smbus.h>
}
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/root_path.h"

namespace gw::io {

namespace {

// libi2c on the kernel's I2C character device.
class LinuxI2cBus : public I2cBus {
  public:
    ~LinuxI2cBus() override { Close(); }
    int Open(const std::string& board_path) override {
        // Reopening must not leak the previous descriptor.
        Close();
        fd_ = open(RootPath(board_path).c_str(), O_RDWR | O_CLOEXEC);
        return fd_;
    }
    int SetSlave(int address) override {
        return ioctl(fd_, I2C_SLAVE, static_cast<long>(address)) < 0 ? -1 : 0;
    }
    int WriteByte(uint8_t value) override { return i2c_smbus_write_byte(fd_, value) < 0 ? -1 : 0; }
    int WriteWordData(uint8_t command, uint16_t value) override {
        return i2c_smbus_write_word_data(fd_, command, value) < 0 ? -1 : 0;
    }
    int ReadWordData(uint8_t command) override {
        const int32_t word = i2c_smbus_read_word_data(fd_, command);
        // The word stays unsigned so that it cannot be mistaken for the error value: 0xFFFF comes
        // back as 65535, not -1.
        return word < 0 ? -1 : static_cast<int>(word & 0xFFFF);
    }
    void Close() override {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<I2cBus> NewLinuxI2cBus() {
    return std::make_unique<LinuxI2cBus>();
}

}  // namespace gw::io
