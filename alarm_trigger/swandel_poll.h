// One poll of the watched device: the register block read through the Modbus
// link opener (which holds the RS485 line's lock for the transaction), the
// device's state from the low four bits of the last register read, and the
// RegisterChangeRecord published when that state changes or the poll fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "alarm_trigger/swandel_config.h"

namespace gw::alarm {

// The register text of the last register read: "%X-" for function code 3,
// "0x%X" for function code 4.
std::string RegisterText(int32_t function_code, uint16_t value);
// The state of a register text: its hexadecimal value (parsing stops at "-",
// a "0x" prefix is taken) & 0xF.
uint16_t StateOf(const std::string& register_text);
// RegisterChangeRecord: start mark, InterfaceID, MeterID, "<text>", end mark.
std::string ChangeRecord(const RS485PortConfig& port, const std::string& text);

class AlarmTrigger {
  public:
    using Publish = std::function<void(const std::string& record)>;
    using LogLine = std::function<void(const std::string& text)>;

    AlarmTrigger(const SwandelParams& params, Publish publish, LogLine log)
        : params_(params), publish_(std::move(publish)), log_(std::move(log)) {}

    // PollEnergyMeter: up to MaxNoOfRetries attempts, SleepRetries seconds
    // after each failed one; the FAIL record after a poll without success.
    void PollEnergyMeter();
    // ReadEnergyMeterRegisters: one attempt; 0 or -1.
    int ReadEnergyMeterRegisters();

    uint16_t PreviousState() const { return previous_state_; }

  private:
    const SwandelParams& params_;
    Publish publish_;
    LogLine log_;
    uint16_t previous_state_ = 0;
};

}  // namespace gw::alarm
