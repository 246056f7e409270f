// A simulated ADS1015/ADS1115 converter behind the I2C bus interface, so that
// the driver's real code path (configuration write, conversion, result read)
// runs on a machine without the chip.
//
// The chip model: a pointer register selected by a one-byte write, the
// configuration register (power-up 0x8583) and the conversion register
// (power-up 0). Words travel as on the wire: the register's high byte goes
// first, so an SMBus word (low byte first) holds the register with its bytes
// swapped, both ways. The input pair is chosen by MUX (000: AIN0-AIN1, 011:
// AIN2-AIN3; the other codes read 0 V), the full scale by PGA (6.144, 4.096,
// 2.048, 1.024, 0.512 and 0.256 V for codes 0 to 5 and above), a result is
// left-justified: ADS1015 clamp(round(V x 2048 / FS)) << 4 in 12 bits, ADS1115
// clamp(round(V x 32768 / FS)) in 16 bits. Continuous mode (MODE 0) converts
// at every read of the conversion register; single-shot mode (MODE 1)
// converts only when a configuration with OS 1 is written, and the
// conversion register keeps its last result otherwise. Conversions take no
// time: OS reads 1 (idle) in single-shot mode.
//
// An input may be a sequence of voltages, taken in turn by each conversion
// (to show averaging). Fault knobs make open, every write or every read fail,
// and a slave address other than the chip's fails every transfer with ENXIO,
// as Linux does. Every transfer is kept in a log.
//
// The scenario file (one "name = value" a line, '#' starts a comment):
//   chip = ADS1015            ADS1015 or ADS1115
//   address = 0x49            the chip's slave address
//   ain01 = 0.4               volts of AIN0-AIN1, or several: 0.4 0.6
//   ain23 = 1.2               volts of AIN2-AIN3
//   fault = none              none, open, write or read
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/i2c_bus.h"

namespace gw::io {

enum class AdsChip { kAds1015, kAds1115 };
enum class AdsFault { kNone, kOpen, kWrite, kRead };

struct AdsScenario {
    AdsChip chip = AdsChip::kAds1015;
    int address = 0x49;
    std::vector<double> ain01{0.0};
    std::vector<double> ain23{0.0};
    AdsFault fault = AdsFault::kNone;
};

// Reads a scenario file (a real path). False when it cannot be read; an
// unknown name or value is skipped.
bool ReadAdsScenario(const std::string& path, AdsScenario* scenario);

struct AdsTransfer {
    enum Kind { kOpen, kSetSlave, kWriteByte, kWriteWord, kReadWord, kClose } kind;
    int command = 0;    // pointer byte, slave address or word command
    uint16_t word = 0;  // the word as on the bus (low byte first)
};

class Ads1x15Sim {
  public:
    Ads1x15Sim() = default;

    // The scenario; a test changes it between transfers.
    AdsScenario& Scenario() { return scenario_; }

    int Open();
    int SetSlave(int address);
    int WriteByte(uint8_t value);
    int WriteWordData(uint8_t command, uint16_t value);
    int ReadWordData(uint8_t command);
    void Close();

    // The registers in the chip's own byte order.
    uint16_t Config() const { return config_; }
    uint16_t Conversion() const { return conversion_; }
    const std::vector<AdsTransfer>& Log() const { return log_; }
    // Transfers that wrote to the chip (byte and word writes).
    int Writes() const;
    void ClearLog() { log_.clear(); }

  private:
    bool Addressed() const { return slave_ == scenario_.address; }
    void Convert();

    AdsScenario scenario_;
    uint8_t pointer_ = 0;
    uint16_t config_ = 0x8583;
    uint16_t conversion_ = 0;
    uint16_t thresholds_[2] = {0x8000, 0x7FFF};
    int slave_ = -1;
    size_t next_[2] = {0, 0};
    std::vector<AdsTransfer> log_;
};

// An I2cBus on a simulated chip owned elsewhere (a test's chip).
class SimulatedI2cBus : public I2cBus {
  public:
    explicit SimulatedI2cBus(Ads1x15Sim* chip) : chip_(chip) {}
    ~SimulatedI2cBus() override { Close(); }
    int Open(const std::string& board_path) override;
    int SetSlave(int address) override;
    int WriteByte(uint8_t value) override;
    int WriteWordData(uint8_t command, uint16_t value) override;
    int ReadWordData(uint8_t command) override;
    void Close() override;

  private:
    Ads1x15Sim* chip_;
    bool open_ = false;
};

}  // namespace gw::io
