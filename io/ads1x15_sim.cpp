/*
 * Models the converter as a small set of registers and puts a bus object in front that passes
 * calls on once it is open. On the chip, a data transfer is logged first, then checked against the
 * scenario's fault, then against the selected slave address, and only after that touches a
 * register, so the log holds failed attempts too. Configuration writes and reads of the conversion
 * register can run Convert, which takes the next scenario voltage and leaves the code for the read
 * to return. Callers open first and select the slave second, because opening forgets the address.
 */
#include "io/ads1x15_sim.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gw::io {

namespace {

// Full scale of each PGA code (0.256 V for 5, 6 and 7).
double FullScale(int pga) {
    static const double kScale[8] = {6.144, 4.096, 2.048, 1.024, 0.512, 0.256, 0.256, 0.256};
    // The mask keeps the index inside the eight entries for whatever value is passed.
    return kScale[pga & 7];
}

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    // A blank text has to leave here, since substr throws when it starts at npos.
    if (begin == std::string::npos) {
        return "";
    }
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<double> Voltages(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // A word counts only when strtod consumed it to the end: "0.4" is kept, "0.4V" is dropped.
        if (end != word.c_str() && *end == '\0') {
            values.push_back(v);
        }
    }
    return values;
}

}  // namespace

bool ReadAdsScenario(const std::string& path, AdsScenario* scenario) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    // Parsing starts from the defaults, so a name absent from the file returns to its default, and
    // *scenario stays untouched when the file cannot be opened.
    AdsScenario next;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (name == "chip") {
            if (value == "ADS1015") {
                next.chip = AdsChip::kAds1015;
            } else if (value == "ADS1115") {
                next.chip = AdsChip::kAds1115;
            }
        } else if (name == "address") {
            // Base 0 takes both 0x49 and 73 for the same address; text that holds no number gives
            // 0.
            next.address = static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
        } else if (name == "ain01" || name == "ain23") {
            std::vector<double> v = Voltages(value);
            if (!v.empty()) {
                (name == "ain01" ? next.ain01 : next.ain23) = v;
            }
        } else if (name == "fault") {
            // A later fault line replaces an earlier one, and any word other than these three
            // selects kNone.
            next.fault = value == "open"    ? AdsFault::kOpen
                         : value == "write" ? AdsFault::kWrite
                         : value == "read"  ? AdsFault::kRead
                                            : AdsFault::kNone;
        }
    }
    *scenario = next;
    return true;
}

int Ads1x15Sim::Writes() const {
    int writes = 0;
    // Entries are logged before the checks, so refused writes are counted as well.
    for (const AdsTransfer& t : log_) {
        if (t.kind == AdsTransfer::kWriteByte || t.kind == AdsTransfer::kWriteWord) {
            ++writes;
        }
    }
    return writes;
}

int Ads1x15Sim::Open() {
    log_.push_back({AdsTransfer::kOpen, 0, 0});
    if (scenario_.fault == AdsFault::kOpen) {
        errno = ENOENT;
        return -1;
    }
    // No 7-bit address equals -1, so transfers need a new SetSlave. Registers and sequence
    // positions survive a reopen.
    slave_ = -1;
    return 0;
}

int Ads1x15Sim::SetSlave(int address) {
    log_.push_back({AdsTransfer::kSetSlave, address, 0});
    // Linux takes any free 7-bit address; a wrong one fails at the transfers.
    if (address < 0 || address > 0x7F) {
        errno = EINVAL;
        return -1;
    }
    slave_ = address;
    return 0;
}

// Works from config_ alone. At power-up 0x8583 gives pair 0 and PGA code 2 (2.048 V); 0.4 V on an
// ADS1015 is then code 400 (0x190), stored as 0x1900.
void Ads1x15Sim::Convert() {
    const int pair = (config_ >> 12) & 7;
    double volts = 0.0;
    if (pair == 0 || pair == 3) {
        const std::vector<double>& seq = pair == 0 ? scenario_.ain01 : scenario_.ain23;
        size_t& next = next_[pair == 0 ? 0 : 1];
        if (!seq.empty()) {
            // The modulo comes before the access because the scenario may have been given a
            // shorter sequence since the last conversion. Each pair keeps its own position.
            volts = seq[next % seq.size()];
            next = (next + 1) % seq.size();
        }
    }
    const double fs = FullScale((config_ >> 9) & 7);
    if (scenario_.chip == AdsChip::kAds1015) {
        const long code = std::lround(volts * 2048.0 / fs);
        // The positive end is one code short: 3 V at 2.048 V full scale rounds to 3000 and is held
        // at 2047, stored as 0x7FF0.
        const long clamped = code < -2048 ? -2048 : (code > 2047 ? 2047 : code);
        conversion_ = static_cast<uint16_t>(static_cast<uint16_t>(clamped) << 4);
    } else {
        const long code = std::lround(volts * 32768.0 / fs);
        const long clamped = code < -32768 ? -32768 : (code > 32767 ? 32767 : code);
        conversion_ = static_cast<uint16_t>(clamped);
    }
}

int Ads1x15Sim::WriteByte(uint8_t value) {
    log_.push_back({AdsTransfer::kWriteByte, value, 0});
    if (scenario_.fault == AdsFault::kWrite) {
        errno = EIO;
        return -1;
    }
    if (!Addressed()) {
        errno = ENXIO;
        return -1;
    }
    // Two bits select the register: 0 conversion, 1 configuration, 2 and 3 the thresholds.
    pointer_ = value & 3;
    return 0;
}

int Ads1x15Sim::WriteWordData(uint8_t command, uint16_t value) {
    log_.push_back({AdsTransfer::kWriteWord, command, value});
    if (scenario_.fault == AdsFault::kWrite) {
        errno = EIO;
        return -1;
    }
    if (!Addressed()) {
        errno = ENXIO;
        return -1;
    }
    pointer_ = command & 3;
    // Swaps the bus word into register order: 0x83C5 becomes 0xC583. The cast drops the bits
    // shifted above 16.
    const uint16_t reg = static_cast<uint16_t>((value >> 8) | (value << 8));
    if (pointer_ == 1) {
        // OS is a command bit: it is stored as "idle" (1).
        config_ = static_cast<uint16_t>(reg | 0x8000);
        // The start condition is taken from reg, as config_ has OS forced to 1 and would make
        // every single-shot write convert. 0xC583 starts a conversion, 0x4583 does not.
        const bool single_shot = (reg & 0x0100) != 0;
        if (single_shot && (reg & 0x8000) != 0) {
            Convert();
        }
    } else if (pointer_ >= 2) {
        thresholds_[pointer_ - 2] = reg;
    }
    // The conversion register is read-only.
    return 0;
}

int Ads1x15Sim::ReadWordData(uint8_t command) {
    log_.push_back({AdsTransfer::kReadWord, command, 0});
    if (scenario_.fault == AdsFault::kRead) {
        errno = EIO;
        return -1;
    }
    if (!Addressed()) {
        errno = ENXIO;
        return -1;
    }
    pointer_ = command & 3;
    uint16_t reg = 0;
    switch (pointer_) {
        case 0:
            if ((config_ & 0x0100) == 0) {
                Convert();  // continuous mode: always a fresh result
            }
            reg = conversion_;
            break;
        case 1:
            reg = config_;
            break;
        default:
            reg = thresholds_[pointer_ - 2];
            break;
    }
    const uint16_t word = static_cast<uint16_t>((reg >> 8) | (reg << 8));
    // Completes the entry pushed at the top; a failed read keeps word 0 there.
    log_.back().word = word;
    // A word is 0 to 65535 as an int, so it cannot be confused with the -1 of a failure.
    return word;
}

void Ads1x15Sim::Close() {
    log_.push_back({AdsTransfer::kClose, 0, 0});
    slave_ = -1;
}

int SimulatedI2cBus::Open(const std::string& /*board_path*/) {
    if (chip_->Open() != 0) {
        return -1;
    }
    open_ = true;
    // A descriptor number of its own, never one of this process's files.
    return 1000;
}

int SimulatedI2cBus::SetSlave(int address) {
    // Calls on a closed bus end here and leave no entry in the chip's log.
    if (!open_) {
        errno = EBADF;
        return -1;
    }
    return chip_->SetSlave(address);
}

int SimulatedI2cBus::WriteByte(uint8_t value) {
    if (!open_) {
        errno = EBADF;
        return -1;
    }
    return chip_->WriteByte(value);
}

int SimulatedI2cBus::WriteWordData(uint8_t command, uint16_t value) {
    if (!open_) {
        errno = EBADF;
        return -1;
    }
    return chip_->WriteWordData(command, value);
}

int SimulatedI2cBus::ReadWordData(uint8_t command) {
    if (!open_) {
        errno = EBADF;
        return -1;
    }
    return chip_->ReadWordData(command);
}

void SimulatedI2cBus::Close() {
    // The destructor calls Close too, so this test keeps an explicit Close from being logged
    // twice. The chip must outlive a bus that is still open.
    if (open_) {
        chip_->Close();
        open_ = false;
    }
}

}  // namespace gw::io
