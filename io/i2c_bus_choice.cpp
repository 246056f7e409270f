// Which bus NewI2cBus hands out: the real one, the simulated converter of a
// root tree's scenario file, or a test's own.
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "common/root_path.h"
#include "io/ads1x15_sim.h"
#include "io/i2c_bus.h"

namespace gw::io {

namespace {

// The chips of the scenario files this process has opened: their registers
// live as long as the process, as a powered chip keeps them between opens.
std::mutex g_chips_mutex;  // guards g_chips
std::map<std::string, std::unique_ptr<Ads1x15Sim>> g_chips;

Ads1x15Sim* ChipOf(const std::string& real_path) {
    std::lock_guard<std::mutex> lock(g_chips_mutex);
    std::unique_ptr<Ads1x15Sim>& chip = g_chips[real_path];
    if (!chip) {
        chip = std::make_unique<Ads1x15Sim>();
    }
    return chip.get();
}

// The default bus: libi2c, or under GATEWAY_ROOT the simulated converter when
// the device node of the root tree is a plain (scenario) file.
class RootTreeI2cBus : public I2cBus {
  public:
    int Open(const std::string& board_path) override {
        Close();
        const std::string real = RootPath(board_path);
        struct stat st;
        if (!GatewayRoot().empty() && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            Ads1x15Sim* chip = ChipOf(real);
            AdsScenario scenario;
            if (!ReadAdsScenario(real, &scenario)) {
                errno = EACCES;
                return -1;
            }
            // New voltages and faults; the registers stay.
            chip->Scenario() = scenario;
            chip->ClearLog();
            active_ = std::make_unique<SimulatedI2cBus>(chip);
        } else {
            active_ = NewLinuxI2cBus();
        }
        return active_->Open(board_path);
    }
    int SetSlave(int address) override {
        return Call([&] { return active_->SetSlave(address); });
    }
    int WriteByte(uint8_t value) override {
        return Call([&] { return active_->WriteByte(value); });
    }
    int WriteWordData(uint8_t command, uint16_t value) override {
        return Call([&] { return active_->WriteWordData(command, value); });
    }
    int ReadWordData(uint8_t command) override {
        return Call([&] { return active_->ReadWordData(command); });
    }
    void Close() override {
        if (active_) {
            active_->Close();
            active_.reset();
        }
    }

  private:
    template <typename F>
    int Call(F f) {
        if (!active_) {
            errno = EBADF;
            return -1;
        }
        return f();
    }
    std::unique_ptr<I2cBus> active_;
};

std::mutex g_factory_mutex;  // guards g_factory
I2cBusFactory g_factory;

}  // namespace

std::unique_ptr<I2cBus> NewI2cBus() {
    {
        std::lock_guard<std::mutex> lock(g_factory_mutex);
        if (g_factory) {
            return g_factory();
        }
    }
    return std::make_unique<RootTreeI2cBus>();
}

void SelectI2cBusFactory(I2cBusFactory factory) {
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    g_factory = std::move(factory);
}

}  // namespace gw::io
