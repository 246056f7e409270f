#include "meter_poller/alarm_pass.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/atomic_file.h"
#include "common/number_parse.h"
#include "common/root_path.h"
#include "common/time_utils.h"
#include "common/unique_handle.h"
#include "meter_poller/meter_link.h"
#include "meter_poller/pellmar_log.h"
#include "records/alarm_packet.h"
#include "records/register_values.h"

namespace gw::meter {

using namespace gw::records;

namespace {

// The packet's meter numbers are those of line 1's table.
static_assert(kAlarmPacketLastMeter == kMaxMetersPerLine);

// Meter numbers start at 1 while the tables start at 0, so m must be at least 1. The same shift
// appears wherever meters_ is indexed.
const MeterConfig& Line1Meter(const SendParams& params, int32_t m) {
    return params.RS485PortConfig[0].Meters[m - 1];
}

// Replaces the state file whole, so a power cut leaves either the old or the
// new state, never a truncated file.
bool ReplaceFile(const std::string& path, const std::string& text) {
    if (!gw::ReplaceFileAtomically(path, text)) {
        std::printf("Error opening file %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// With device ID G1, name Volt, state 1, value 245 and stamp T the record is
// <,"G1","RS485-1","Volt","1","245","T","00","00:00:00",>. When the ID is not enabled its field is
// left out altogether, so the later fields move one place forward.
std::string BuildAlarmEventChange(const FixedPacketConfig& fp, const std::string& name,
                                  const std::string& state, const std::string& value,
                                  const std::string& time_stamp) {
    std::string record = "<";
    if (fp.DeviceIDEnable == 1)
        record += ",\"" + fp.DeviceID + "\"";
    record += ",\"RS485-1\"";
    record += ",\"" + name + "\"";
    record += ",\"" + state + "\"";
    record += ",\"" + value + "\",";
    record += "\"" + time_stamp + "\",";
    record += "\"00\",";
    record += "\"00:00:00\",";
    record += ">";
    return record;
}

// The table has a slot for each possible meter of the line, so the configured meter count must not
// exceed kMaxMetersPerLine.
AlarmPass::AlarmPass(PollerIo& io) : io_(io), meters_(new MeterAlarmState[kMaxMetersPerLine]) {}

// The two flags record that a file was there at start, and DecidePacket uses them to choose the
// first-pass comparison. A file that is absent leaves the defaults: mask 0 and event value -1.
void AlarmPass::LoadStateFiles() {
    if (access(RootPath(kAlarmsFilePath).c_str(), F_OK) == 0) {
        ReadAlarmsFile();
        alarm_file_exists_ = true;
    }
    if (access(RootPath(kEventsFilePath).c_str(), F_OK) == 0) {
        ReadEventsFile();
        event_file_exists_ = true;
    }
}

void AlarmPass::ReadAlarmsFile() {
    const std::string path = RootPath(kAlarmsFilePath);
    const gw::UniqueFile file(std::fopen(path.c_str(), "r"));
    if (!file) {
        std::printf("Error opening file %s\n", path.c_str());
        return;
    }
    const int32_t count = io_.params.RS485PortConfig[0].i32_NoOfMetersPerLine;
    for (int32_t m = 1; m <= count; ++m) {
        long long value = 0;
        // Numbers belong to meters by position alone, so reading stops at the first bad one; this
        // meter and those after it keep the mask 0.
        if (std::fscanf(file.get(), "%lld", &value) != 1) {
            std::printf("Error reading from file %s\n", path.c_str());
            break;
        }
        // Written as a signed 32-bit decimal; all 32 bits of the mask are kept.
        // A number beyond 32 bits reads as the 32-bit C library reads it.
        if (value > INT32_MAX)
            value = INT32_MAX;
        if (value < INT32_MIN)
            value = INT32_MIN;
        // Converting through int32_t restores the bits: a mask of 0x80000000 is written as
        // -2147483648 and comes back unchanged.
        meters_[m - 1].AlarmStatusFromFile = static_cast<uint32_t>(static_cast<int32_t>(value));
    }
}

// The file carries no names, just one value for each enabled event in order of meter and
// definition. AppendEventValues writes in that same order, and the two must be changed together.
void AlarmPass::ReadEventsFile() {
    const std::string path = RootPath(kEventsFilePath);
    std::vector<int32_t> values;
    const gw::UniqueFile file(std::fopen(path.c_str(), "r"));
    if (!file) {
        std::printf("Error opening file %s\n", path.c_str());
    } else {
        // At most 999 characters of the first line and 100 values are taken; events beyond them
        // get -1.
        char line[1000] = {};
        if (std::fgets(line, sizeof line, file.get()) != nullptr) {
            char* save = nullptr;
            // strtok_r treats neighbouring separators as one, so an empty field yields no value
            // and the following ones move up.
            for (char* field = strtok_r(line, ",\n", &save);
                 field != nullptr && values.size() < 100; field = strtok_r(nullptr, ",\n", &save)) {
                values.push_back(StrToLong32(field, nullptr, 10));
            }
        }
    }
    size_t next = 0;
    const RS485PortConfig& port = io_.params.RS485PortConfig[0];
    for (int32_t m = 1; m <= port.i32_NoOfMetersPerLine; ++m) {
        const MeterConfig& meter = port.Meters[m - 1];
        for (int32_t e = 0; e < meter.NumOfEvents; ++e) {
            if (meter.Events[e].Enabled != 1)
                continue;
            meters_[m - 1].Events[e].ValueFromEventFile =
                next < values.size() ? values[next++] : -1;
        }
    }
}

// Writes a line for each configured meter, even one that was not reached, because the reader
// matches lines to meters by position.
void AlarmPass::WriteAlarmsFile() {
    std::string text;
    const int32_t count = io_.params.RS485PortConfig[0].i32_NoOfMetersPerLine;
    for (int32_t m = 1; m <= count; ++m) {
        text += std::to_string(static_cast<int32_t>(meters_[m - 1].gui32_AlarmStatus)) + "\n";
    }
    ReplaceFile(RootPath(kAlarmsFilePath), text);
}

void AlarmPass::WriteEventsFile(const std::string& line) {
    ReplaceFile(RootPath(kEventsFilePath), line);
}

void AlarmPass::AppendEventValues(int32_t m, std::string& line) const {
    const MeterConfig& meter = Line1Meter(io_.params, m);
    for (int32_t e = 0; e < meter.NumOfEvents; ++e) {
        // Disabled events are skipped here just as in ReadEventsFile; writing a value for them
        // would shift those that follow.
        if (meter.Events[e].Enabled != 1)
            continue;
        const DefinitionState& s = meters_[m - 1].Events[e];
        // A coil event once evaluated stores its last value; any other event
        // keeps what Events.txt held at start (-1: no value).
        const int32_t value = s.EventFirstTimeDone ? s.PreviousBit : s.ValueFromEventFile;
        line += std::to_string(value) + ",";
    }
}

// Sends one definition's change on publish topic 5, apart from the meter's summary packet, which
// DecidePacket sends on topic 4.
void AlarmPass::PublishAlarmEventChange(const std::string& name, const std::string& state,
                                        const std::string& value, const std::string& time_stamp) {
    const std::string record =
        BuildAlarmEventChange(io_.params.FixedPacketConfig, name, state, value, time_stamp);
    const std::string& topic = io_.params.MqttTopics.i8_PellmarPubTopics[5];
    std::printf(
        "\n\n\n *************************** Prepared Data To Send = %s ********************* "
        "\n\n\n",
        record.c_str());
    std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
    std::printf("######## cfg->msglen = <%zu> ########\n", record.size());
    std::printf("######## cfg->message = <%s> ########\n", record.c_str());
    io_.publish(topic, record);
}

// Handles either the alarms or the events of one meter over an open link. Definitions are
// independent: a failed read leaves that definition's state as it was, so a set alarm remains set,
// and the loop goes on to the next.
void AlarmPass::VisitDefinitions(int32_t m, modbus_t* ctx, bool alarms) {
    const MeterConfig& meter = Line1Meter(io_.params, m);
    MeterAlarmState& state = meters_[m - 1];
    const int32_t count = alarms ? meter.NumOfAlarms : meter.NumOfEvents;
    // Static storage keeps these arrays off the stack, and their contents survive from one
    // definition to the next. Each reading therefore has to be evaluated before the next read.
    static thread_local uint16_t regs[kMaxReadRegisters];
    static thread_local uint8_t bits[kMaxReadBits];
    for (int32_t i = 0; i < count; ++i) {
        const RegisterDefinition& d = alarms ? meter.Alarms[i] : meter.Events[i];
        DefinitionState& ds = alarms ? state.Alarms[i] : state.Events[i];
        if (d.Enabled != 1)
            continue;
        // Taken before the read, so a published change carries the time at which its reading
        // began.
        const std::string stamp = NowYearFirst(StampLines::kSuccess);
        std::printf("Current System TimeStamp = %s\n", stamp.c_str());
        if (d.FunctionCode < 1 || d.FunctionCode > 4) {
            // Nothing is read for this definition; the others still are.
            std::puts("Invalid Function Code");
            continue;
        }
        // Only holding-register alarms are configured in reference numbering.
        const int64_t address = (alarms && d.FunctionCode == 3) ? int64_t{d.SelectRegister} - 40001
                                                                : int64_t{d.SelectRegister};
        // A holding-register alarm at 40010 with count 2 covers addresses 9 to 10. The 64-bit type
        // keeps the subtraction and the sum from overflowing, and a count of 0 or less is checked
        // as 1.
        const int64_t last = address + (d.RegisterCount > 0 ? d.RegisterCount : 1) - 1;
        std::printf("Function Code %d\n", d.FunctionCode);
        int n = -1;
        // Outside this range n stays -1, so the definition is treated like a failed read. Within
        // it the cast to int loses nothing.
        if (address >= 0 && last <= 65535) {
            n = ReadByFunctionCode(ctx, d.FunctionCode, static_cast<int>(address), d.RegisterCount,
                                   regs, bits);
        } else {
            // The event trace below prints bits[0] even when nothing was read, and would otherwise
            // show the previous definition's value.
            std::memset(bits, 0, sizeof bits);
            std::printf("Register %d is outside the protocol addresses\n", d.SelectRegister);
        }
        std::printf("Read Return Function Code %d:%d\n", d.FunctionCode, n);
        if (alarms && n >= 0 && d.FunctionCode == 3) {
            std::printf("gui16_EMeterHoldRegVal_Alarm[0]= %X\n", regs[0]);
            std::printf("gui16_EMeterHoldRegVal_Alarm[1]= %X\n", regs[1]);
        } else if (alarms && n >= 0 && d.FunctionCode == 1) {
            std::printf("gui8_EMeterReadBitsVal_Alarm[0]= %X\n", bits[0]);
        } else if (!alarms && d.FunctionCode == 1) {
            std::printf("gui8_EMeterReadBitsVal_Event[0]= %X\n", bits[0]);
        }
        std::string value_text;
        // Only alarms are counted, because DecidePacket compares this number with the enabled
        // alarms.
        if (n < 0) {
            if (alarms)
                ++state.FailValue;
        } else {
            std::printf("DataType[%d][%d] : %d\n", m - 1, i, d.DataType);
            std::printf("SelectRegister[%d][%d] : %d\n", m - 1, i, d.SelectRegister);
            std::printf("RegisterCount[%d][%d] : %d\n", m - 1, i, d.RegisterCount);
            // A type 0 definition with a count other than 1 or 2 has no value text
            // and is not evaluated.
            if (FormatDefinitionValue(d, regs, bits, value_text)) {
                if (alarms) {
                    EvaluateAlarm(d, i, value_text, state);
                } else {
                    EvaluateEvent(d, i, value_text, state, event_file_exists_);
                }
            } else if (d.DataType == kRegHex) {
                std::printf(
                    "Register count %d of a hexadecimal value is neither 1 nor 2; not evaluated\n",
                    d.RegisterCount);
            }
        }
        // Clearing both marks after publishing makes a change go out once; left raised, they would
        // send it again on the next pass.
        if (ds.SetChanged == 1 || ds.ResetChanged == 1) {
            PublishAlarmEventChange(d.Name, ds.State, value_text, stamp);
            ds.SetChanged = 0;
            ds.ResetChanged = 0;
        }
    }
}

// Holds the bus mutex while the link is opened and both kinds of definitions are read. The context
// is declared after the lock and so is destroyed first, while the bus is still held. The result is
// 0 once the link is open, even if single reads fail; those show up in FailValue instead.
int AlarmPass::ReadAlarmEventRegisters(int32_t m) {
    const MeterConfig& meter = Line1Meter(io_.params, m);
    std::lock_guard<std::mutex> bus(io_.bus_mutex);
    const bool rtu = meter.i32_ModbusCommType == 1;
    if (rtu) {
        std::printf("Parity after check = %c\n", ParityLetter(meter.Parity));
        std::printf("InterfaceID_A-1 : %d\n", 0);
        std::printf("MeterID_A-1 : %d\n", m - 1);
    }
    // Anything but RTU is read over TCP.
    ModbusLinkSettings link = LinkSettingsOf(meter);
    link.comm_type = rtu ? kModbusRtu : kModbusTcp;
    LinkFailure failure = LinkFailure::kNone;
    ModbusContext ctx = OpenModbusLink(link, &failure);
    if (rtu) {
        if (failure == LinkFailure::kCreate) {
            std::printf("Unable to create the libmodbus context for RTU for meter %d\n", m - 1);
            WriteLogRotateLog("Unable to create the libmodbus context for RTU\n,");
            return -1;
        }
        if (failure == LinkFailure::kSlave) {
            std::puts("Unable to set the slave ID in  context for RTU");
            WriteLogRotateLog("Unable to set the slave ID in  context for RTU\n");
            return -1;
        }
        if (failure == LinkFailure::kConnect) {
            std::puts("modbus connection failed");
            WriteLogRotateLog("modbus connection failed for energy meter " + std::to_string(m - 1) +
                              "\n");
            return -1;
        }
    } else {
        if (failure == LinkFailure::kCreate) {
            WriteLogRotateLog("Unable to create the libmodbus context for TCP\n,");
            std::printf("Failed to create modbus_new_tcp: %s\n", modbus_strerror(errno));
            return -1;
        }
        std::printf("i32_ConnReturnVal value after connect = %d\n",
                    failure == LinkFailure::kConnect ? -1 : 0);
        if (failure == LinkFailure::kConnect) {
            WriteLogRotateLog("Unable to connect with modbus device for modbus_connect\n,");
            std::printf("Failed to connect: %s\n", modbus_strerror(errno));
            return -1;
        }
    }
    // Both visits share one connection and one hold of the mutex, with alarms going first.
    VisitDefinitions(m, ctx.get(), true);
    VisitDefinitions(m, ctx.get(), false);
    std::puts("1-----------Return from read Alarm");
    return 0;
}

// Decides on the summary packet after a meter's read attempts. With a state file present, the
// first usable pass compares against the stored state; in other cases the marks raised during
// evaluation decide.
void AlarmPass::DecidePacket(int32_t m, bool reached) {
    MeterAlarmState& s = meters_[m - 1];
    const MeterConfig& meter = Line1Meter(io_.params, m);
    std::puts("1-----------In EMeter_Producer_HandlerAlarm");
    std::printf("VeryFirstTime[%d] = %d\n", m - 1, s.VeryFirstTime);
    std::printf("gui32_AlarmStatus[%d] = %d\n", m - 1, static_cast<int32_t>(s.gui32_AlarmStatus));
    std::printf("gui32_EventStatus[%d] = %d\n", m - 1, static_cast<int32_t>(s.gui32_EventStatus));
    std::printf("gui16_AlarmFileExists = %d\n", alarm_file_exists_ ? 1 : 0);
    int32_t enabled_alarms = 0;
    for (int32_t a = 0; a < meter.NumOfAlarms; ++a)
        enabled_alarms += meter.Alarms[a].Enabled == 1 ? 1 : 0;
    bool send = false;
    // VeryFirstTime stays 0 until a pass has usable readings, so a meter that is offline at start
    // is still compared with its stored state when it returns.
    if (s.VeryFirstTime == 0 && (alarm_file_exists_ || event_file_exists_)) {
        // "Every alarm read failed" counts the enabled alarms only, so a meter
        // with events but no alarms leaves the first-pass comparison.
        const bool all_failed = enabled_alarms > 0 && s.FailValue == enabled_alarms;
        if (!reached || all_failed) {
            // Puts the stored mask back so that WriteAlarmsFile, at the end of this pass, does not
            // replace it with one that was never properly read.
            s.gui32_AlarmStatus = s.AlarmStatusFromFile;
            return;
        }
        // A stored mask of 5 and a current one of 1 differ, so an alarm that ended during the
        // downtime is reported although no reset was seen. If both are 5, the alarms cause no
        // packet, even though evaluation has just set them again.
        send = s.AlarmStatusFromFile != s.gui32_AlarmStatus || s.MeterEventSet == 1;
        s.MeterAlarmSet = s.MeterAlarmReset = s.MeterEventSet = 0;
        s.VeryFirstTime = 1;
    } else {
        // A mask that merely stays nonzero sends nothing; it takes a set or reset in this pass.
        send = s.MeterAlarmSet == 1 || s.MeterAlarmReset == 1 || s.MeterEventSet == 1;
        s.MeterAlarmSet = s.MeterAlarmReset = s.MeterEventSet = 0;
    }
    if (!send)
        return;
    // Kind: "2" when alarms changed (also when only the stored mask differs),
    // "3" when only events did.
    const char* kind = "2";
    if (s.MeterEventChanged == 1 && s.MeterAlarmChanged == 0)
        kind = "3";
    // Cleared before the publish setting is checked, so changes met while publishing is off do not
    // affect the kind of a later packet.
    s.MeterEventChanged = 0;
    s.MeterAlarmChanged = 0;
    if (io_.params.FixedPacketConfig.EnableModbusAlarmPacketPublish != 1)
        return;
    const FixedPacketConfig& fp = io_.params.FixedPacketConfig;
    // The packet carries both complete masks, not just the bits that changed.
    const std::string packet = WriteModbusAlarmPacket(
        fp.Individualregisterstartmark, fp.Individualregisterendmark,
        {m, kAlarmPacketLine, s.gui32_AlarmStatus, s.gui32_EventStatus}, kind);
    const std::string& topic = io_.params.MqttTopics.i8_PellmarPubTopics[4];
    std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
    std::printf("######## cfg->msglen = <%zu> ########\n", packet.size());
    std::printf("######## cfg->message = <%s> ########\n", packet.c_str());
    io_.publish(topic, packet);
}

void AlarmPass::Run() {
    const RS485PortConfig& port = io_.params.RS485PortConfig[0];
    std::string event_values;
    // FailValue describes a single pass. Definitions are visited only in the attempt that
    // succeeds, so retries do not count a failure twice.
    for (int32_t m = 1; m <= port.i32_NoOfMetersPerLine; ++m)
        meters_[m - 1].FailValue = 0;
    bool any_alarms = false;
    bool any_events = false;
    for (int32_t m = 1; m <= port.i32_NoOfMetersPerLine; ++m) {
        const MeterConfig& meter = port.Meters[m - 1];
        MeterAlarmState& s = meters_[m - 1];
        any_alarms = any_alarms || meter.NumOfAlarms != 0;
        any_events = any_events || meter.NumOfEvents != 0;
        bool reached = false;
        // Despite its name the setting counts every attempt, the first included. With 0 the meter
        // is not read at all and is treated as unreached.
        for (int32_t attempt = 0; attempt < port.i32_MaxNoOfRetries && !reached; ++attempt) {
            std::printf("++++++++++++++Retry : %d  Interface %d  Meter : %d +++++++++++++++++\n",
                        attempt, 1, m);
            // Stays -1 for a communication type other than 1 or 2, so such a meter uses up its
            // attempts and counts as unreached.
            int rc = -1;
            if (meter.i32_ModbusCommType == 1) {
                std::puts("Modbus CommType is 1 (RTU), so query meters");
                rc = ReadAlarmEventRegisters(m);
            } else if (meter.i32_ModbusCommType == 2) {
                std::puts("Modbus CommType is 2 (TCP), so query meters");
                rc = ReadAlarmEventRegisters(m);
            }
            std::printf("i32_MeterRtnValue after reading data from the connected meter = %d\n", rc);
            if (rc == 0) {
                reached = true;
            } else {
                // Waits five times the main loop interval, so 200 gives 1000 ms. The pause also
                // follows the last failed attempt, before the next meter gets its turn.
                const int32_t wait = io_.params.MqttTopics.i32_MainLoopWaitIntervalInMilliSec;
                if (wait > 0)
                    SleepInMilliSecond(5u * static_cast<uint32_t>(wait));
            }
        }
        // ComFailState limits the log to transitions: three failed passes followed by a good one
        // write one failure line and one success line.
        if (!reached && s.ComFailState == 0) {
            WriteCOMStatusLog("COM Fail - Meter " + std::to_string(m) + " ");
            s.ComFailState = 1;
        } else if (reached && s.ComFailState == 1) {
            WriteCOMStatusLog("COM Success - Meter " + std::to_string(m) + " ");
            s.ComFailState = 0;
        }
        // Called for unreached meters too, since leaving out their values would shift those of the
        // meters after them in the file.
        AppendEventValues(m, event_values);
        DecidePacket(m, reached);
    }
    // The counts include disabled definitions, so a line whose alarms are all disabled still gets
    // its file. Writing after the loop puts the whole line's state into one replacement.
    if (any_alarms)
        WriteAlarmsFile();
    if (any_events)
        WriteEventsFile(event_values);
}

}  // namespace gw::meter
