// The periodic alarm pass over the line-1 meters: alarm and event register
// reads, change records, ModbusAlarmPackets, COM status lines and the
// persisted state in Alarms.txt and Events.txt.
#pragma once

#include <modbus.h>

#include <cstdint>
#include <memory>
#include <string>

#include "meter_poller/alarm_evaluation.h"
#include "meter_poller/poller_io.h"

namespace gw::meter {

constexpr const char* kAlarmsFilePath = "/root/PellmarComponent/etc/Config/Alarms.txt";
constexpr const char* kEventsFilePath = "/root/PellmarComponent/etc/Config/Events.txt";

// The AlarmEventChangeRecord text.
std::string BuildAlarmEventChange(const FixedPacketConfig& fp, const std::string& name,
                                  const std::string& state, const std::string& value,
                                  const std::string& time_stamp);

class AlarmPass {
  public:
    explicit AlarmPass(PollerIo& io);

    // Start-up: loads Alarms.txt and Events.txt when they exist.
    void LoadStateFiles();
    // One pass (EMeter_Producer_HandlerAlarm); runs on the main thread.
    void Run();

    const MeterAlarmState& Meter(int32_t m) const { return meters_[m - 1]; }

  private:
    int ReadAlarmEventRegisters(int32_t m);
    void VisitDefinitions(int32_t m, modbus_t* ctx, bool alarms);
    void PublishAlarmEventChange(const std::string& name, const std::string& state,
                                 const std::string& value, const std::string& time_stamp);
    void DecidePacket(int32_t m, bool reached);
    void ReadAlarmsFile();
    void ReadEventsFile();
    void WriteAlarmsFile();
    void WriteEventsFile(const std::string& line);
    void AppendEventValues(int32_t m, std::string& line) const;

    PollerIo& io_;
    std::unique_ptr<MeterAlarmState[]> meters_;
    bool alarm_file_exists_ = false;
    bool event_file_exists_ = false;
};

}  // namespace gw::meter
