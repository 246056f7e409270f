#include "meter_poller/device_config.h"

#include <cstdio>

#include "meter_poller/config_keys.h"
#include "meter_poller/meter_link.h"
#include "records/register_values.h"

namespace gw::meter {

using namespace gw::records;

namespace {

// Only prints. The caller decides what happens next, which in these readers is to go on with the
// following setting.
void Missing(const std::string& key) {
    std::printf("No '%s' setting in configuration file\n", key.c_str());
}

// One integer per meter with its value check: `ok` says whether the value is
// accepted; the value is stored either way.
template <typename Check>
void MeterInts(const ConfigReader& file, RS485PortConfig& line, const char* family,
               int32_t MeterConfig::*field, Check ok, const char* proper, const char* label,
               const char* improper) {
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        std::string key = Key(family, m);
        // The value goes through a local so that a missing key leaves the meter's field as it was.
        int32_t value = 0;
        if (!file.Int(key, &value)) {
            Missing(key);
            continue;
        }
        line.Meters[m - 1].*field = value;
        // The check only picks the message. A rejected value is already stored and stays in use,
        // so later code cannot assume that it passed.
        if (ok(value)) {
            // Settings that accept any value pass null here to skip the confirmation line. Their
            // `improper` text is never printed, because their check cannot fail.
            if (proper)
                std::puts(proper);
            // `label` is used as a format string, so every caller must give one that takes exactly
            // two integers: the meter number and the value.
            std::printf(label, m, value);
        } else {
            std::puts(improper);
        }
    }
}

int ReadLine(SendParams& params, const std::string& path, int line_index) {
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    RS485PortConfig& line = params.RS485PortConfig[line_index];
    // The two lines share all key names except the per-line meter count and the block count
    // family, which end in 1 or 2.
    const bool first = line_index == 0;
    const char* tag = first ? "RS485PortConfig[0]" : "RS485PortConfig[1]";
    const char* per_line_key = first ? "NoOfEMetersInLine1" : "NoOfEMetersInLine2";
    const char* blocks_family = first ? "NoOfBlocks1" : "NoOfBlocks2";

    // The table ties each key to the field it fills. The pointers lead straight into the line's
    // settings, so reading a key stores it at once.
    struct LineKey {
        const char* key;
        int32_t* field;
        const char* label;
    } line_keys[] = {
        {"NoOfDevices", &line.i32_NumberOfMeters, "i32_NumberOfMeters"},
        {per_line_key, &line.i32_NoOfMetersPerLine, "i32_NoOfMetersPerLine"},
        {"MaxNoOfRetries", &line.i32_MaxNoOfRetries, "i32_MaxNoOfRetries"},
        {"SleepRetries", &line.i32_SleepRetries, "i32_SleepRetries"},
    };
    for (const LineKey& k : line_keys) {
        if (file.Int(k.key, k.field)) {
            std::printf("psSendParams->%s.%s = %d\n", tag, k.label, *k.field);
        } else {
            std::printf("Fail to read parameter '%s'\n", k.key);
        }
    }
    // The device tables hold 100 meters per line.
    line.i32_NumberOfMeters = ClampCount("NoOfDevices", line.i32_NumberOfMeters, kMaxMetersPerLine);
    // This count is clamped on its own and is not compared with NoOfDevices. It bounds the block
    // count loop below and the loops of ReadDefinitions, while NoOfDevices bounds the per-meter
    // setting loops.
    line.i32_NoOfMetersPerLine =
        ClampCount(per_line_key, line.i32_NoOfMetersPerLine, kMaxMetersPerLine);

    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        std::string key = Key("SerialPort", m);
        // Meter numbers in the keys start at 1 and array positions at 0, so SerialPort_1 fills
        // Meters[0].
        if (TextSetting(file, key, meter.i8_SerialPort, 99)) {
            std::printf("psSendParams->%s.i8_SerialPort[%d] = %s\n", tag, m - 1,
                        meter.i8_SerialPort.c_str());
        } else {
            Missing(key);
        }
        key = Key("CommIP", m);
        // Fifteen characters hold the longest dotted IPv4 address, such as 255.255.255.255.
        if (TextSetting(file, key, meter.i8_ModbusCommIP, 15)) {
            std::printf("psSendParams->%s.i8_ModbusCommIP[%d] = %s\n", tag, m - 1,
                        meter.i8_ModbusCommIP.c_str());
        } else {
            Missing(key);
        }
    }
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        std::string key = Key("Model", m);
        if (TextSetting(file, key, line.Meters[m - 1].i8_Model, 29)) {
            std::printf("psSendParams->%s.i8_Model_%d = %s\n", tag, m,
                        line.Meters[m - 1].i8_Model.c_str());
        } else {
            Missing(key);
        }
    }
    // These checks are shared by the calls below. The one that refuses only -1 is for settings
    // where 0 is a valid choice.
    auto any = [](int32_t) { return true; };
    auto not_zero_or_minus_one = [](int32_t v) { return v != 0 && v != -1; };
    auto not_minus_one = [](int32_t v) { return v != -1; };
    MeterInts(
        file, line, "EnergyMeterType", &MeterConfig::EnergyMeterType,
        [](int32_t v) { return v == 0 || v == 1; }, "MeterType is proper",
        "EnergyMeterType_%d=%d\n", "Please Enter proper MeterType");
    // ReadEnergyMeterBlock uses 1 for RTU and 2 for TCP. Another value is still stored, and then
    // every read of that meter ends in failure text.
    MeterInts(
        file, line, "CommType", &MeterConfig::i32_ModbusCommType,
        [](int32_t v) { return v == 1 || v == 2; }, "ModbusCommType is proper",
        "MODBUS_DEVICE_COMM_TYPE_%d=%d\n", "Please Enter proper ModbusCommType");
    MeterInts(file, line, "CommPort", &MeterConfig::i32_ModbusCommPort, any, nullptr,
              "MODBUS_DEVICE_COMM_PORT%d=%d\n", "");
    MeterInts(file, line, "CommTimeout", &MeterConfig::i32CommTimeout, any, nullptr,
              "MODBUS_DEVICE_COMM_TIMEOUT%d=%d\n", "");
    // Meter and interface numbers are stored straight from the file without a value check.
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        std::string key = Key("MeterID", m);
        if (file.Int(key, &line.Meters[m - 1].MeterID)) {
            std::printf("psSendParams->%s.MeterID[%d] : %d\n", tag, m - 1,
                        line.Meters[m - 1].MeterID);
        } else {
            Missing(key);
        }
    }
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        std::string key = Key("InterfaceID", m);
        if (file.Int(key, &line.Meters[m - 1].InterfaceID)) {
            std::printf("psSendParams->%s.InterfaceID[%d] : %d\n", tag, m - 1,
                        line.Meters[m - 1].InterfaceID);
        } else {
            Missing(key);
        }
    }
    MeterInts(file, line, "SlaveID", &MeterConfig::SlaveID, not_zero_or_minus_one,
              "Slave ID is Proper", "SlaveID_%d=%d\n", "Please Enter proper Slave ID");
    MeterInts(file, line, "Baudrate", &MeterConfig::Baudrate, not_zero_or_minus_one,
              "Baudrate is Proper", "Baudrate_%d=%d\n", "Please Enter Proper Baudrate");
    // Parity and stop bits accept 0, unlike slave ID, baud rate and data bits.
    MeterInts(file, line, "Parity", &MeterConfig::Parity, not_minus_one, "Parity is Proper",
              "Parity_%d=%d\n", "Please Enter Proper Parity");
    MeterInts(file, line, "Databits", &MeterConfig::Databits, not_zero_or_minus_one,
              "Databits is Proper", "Databits_%d=%d\n", "Please Enter Proper Databits");
    MeterInts(file, line, "Stopbits", &MeterConfig::Stopbits, not_minus_one, "Stopbits is Proper",
              "Stopbits_%d=%d\n", "Please Enter Proper Stopbits");

    // This loop runs to the per-line count, not to the number of devices. It must come before the
    // block loops, which take their bounds from NumOfBlocks.
    for (int m = 1; m <= line.i32_NoOfMetersPerLine; ++m) {
        std::string key = Key(blocks_family, m);
        int32_t blocks = 0;
        if (!file.Int(key, &blocks)) {
            Missing(key);
            continue;
        }
        // The clamp keeps the block loops below inside the per-block arrays, and ReadMeter inside
        // its result array.
        line.Meters[m - 1].NumOfBlocks = ClampCount(key.c_str(), blocks, kMaxBlocksPerMeter);
        // The number printed is the one from the file, before clamping, so it can be higher than
        // the count in use.
        std::printf("psSendParams->%s.NumOfBlocksPerMeterInterface%d[%d]: %d\n", tag,
                    line_index + 1, m - 1, blocks);
    }

    // Meters above NoOfEMetersInLine<n> have no block count, so no blocks.
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        for (int b = 1; b <= meter.NumOfBlocks; ++b) {
            // The key names the meter first and the block second: StartRegister_2_1 fills
            // Meters[1].StartRegister[0].
            std::string key = Key("StartRegister", m, b);
            if (first)
                std::printf("Start Register search string : %s\n", key.c_str());
            if (!file.Int(key, &meter.StartRegister[b - 1])) {
                // Only -1 is reported here, and it stays stored. Whether a start register fits the
                // protocol is tested at read time by ReadConfiguredBlock, which needs the function
                // code and the count as well.
                Missing(key);
            } else if (meter.StartRegister[b - 1] != -1) {
                std::puts("StartRegister is Proper");
                std::printf("StartRegister_%d=%d\n", m, meter.StartRegister[b - 1]);
            } else {
                std::puts("Please Enter Proper StartRegister");
            }
        }
    }
    // The counts are read in a loop of their own before the function codes, because the size check
    // in the next loop compares the two.
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        for (int b = 1; b <= meter.NumOfBlocks; ++b) {
            std::string key = Key("NumberOfRegisters", m, b);
            if (!file.Int(key, &meter.i32_NumberOfRegisters[b - 1])) {
                Missing(key);
            } else if (meter.i32_NumberOfRegisters[b - 1] != -1) {
                std::puts("NumberOfRegisters is Proper");
                std::printf("NumberOfRegisters_%d=%d\n", m, meter.i32_NumberOfRegisters[b - 1]);
            } else {
                std::puts("Please Enter Proper NumberOfRegisters");
            }
        }
    }
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        for (int b = 1; b <= meter.NumOfBlocks; ++b) {
            std::string key = Key("FunctionalCode", m, b);
            // The reference makes the code land in the meter's settings even when it is outside 1
            // to 4. ReadConfiguredBlock refuses such a block at each try.
            int32_t& fc = meter.i32_FunctionalCode[b - 1];
            if (!file.Int(key, &fc)) {
                Missing(key);
            } else if (fc >= 1 && fc <= 4) {
                std::puts("Functional Code is proper");
                std::printf("FunctionalCode%d = %d\n", m, fc);
                // Codes 1 and 2 read bits and codes 3 and 4 read 16-bit registers, and one Modbus
                // request can carry far more bits than registers.
                const int32_t limit = fc <= 2 ? kMaxReadBits : kMaxReadRegisters;
                // The count is not lowered, so the block keeps its configured size.
                if (meter.i32_NumberOfRegisters[b - 1] > limit) {
                    std::printf(
                        "Warning: block %d of meter %d asks for %d values; one read carries at "
                        "most %d, so it always fails\n",
                        b, m, meter.i32_NumberOfRegisters[b - 1], limit);
                }
            } else {
                std::puts("Please Enter proper Functional Code");
            }
        }
    }
    // This check comes last because it combines the communication type and the serial port, which
    // are read separately above. A TCP meter without a serial port gives no warning.
    for (int m = 1; m <= line.i32_NumberOfMeters; ++m) {
        const MeterConfig& meter = line.Meters[m - 1];
        if (meter.i32_ModbusCommType == 2 && !meter.i8_SerialPort.empty()) {
            std::printf(
                "Warning: meter %d is a Modbus TCP meter; writes to it still go over RTU on %s\n",
                m, meter.i8_SerialPort.c_str());
        }
    }
    // Success means that the file was loaded, not that every setting was found.
    return 0;
}

// One kind of definitions (alarms or events) of line 1.
void ReadDefinitions(const ConfigReader& file, RS485PortConfig& line, bool alarms) {
    // The kind becomes part of the key names, so one body serves both: "Alarm" gives AlarmEnabled
    // and FunctionCodeAlarm, "Event" gives EventEnabled and FunctionCodeEvent.
    const std::string kind = alarms ? "Alarm" : "Event";
    const std::string count_family = alarms ? "NumberOfAlarms" : "NumberOfEvents";
    for (int m = 1; m <= line.i32_NoOfMetersPerLine; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        // A reference, so that the clamped value is stored in the meter. If the key is missing,
        // the count keeps its earlier value and the second loop still uses it.
        int32_t& count = alarms ? meter.NumOfAlarms : meter.NumOfEvents;
        std::string key = Key(count_family.c_str(), m);
        int32_t value = 0;
        if (!file.Int(key, &value)) {
            Missing(key);
            continue;
        }
        // The clamp keeps the second loop inside the Alarms and Events arrays, while the line
        // printed next shows the unclamped number.
        count = ClampCount(key.c_str(), value, kMaxDefinitionsPerMeter);
        std::printf("psSendParams->RS485PortConfig[0].NumOf%ssPerMeterInterface1[%d]: %d\n",
                    kind.c_str(), m - 1, value);
    }
    for (int m = 1; m <= line.i32_NoOfMetersPerLine; ++m) {
        MeterConfig& meter = line.Meters[m - 1];
        const int32_t count = alarms ? meter.NumOfAlarms : meter.NumOfEvents;
        for (int a = 1; a <= count; ++a) {
            RegisterDefinition& d = alarms ? meter.Alarms[a - 1] : meter.Events[a - 1];
            // Both helpers capture the loop variables by reference and are built anew for each
            // definition, so they use the current meter and definition numbers. The label is
            // separate from the key family because the printed name of the enabled flag differs
            // from its key.
            auto int_key = [&](const std::string& family, const std::string& label,
                               int32_t& field) {
                // For alarm 2 of meter 1 the enabled key is AlarmEnabled_1_2, which fills
                // Meters[0].Alarms[1].
                std::string k = Key(family.c_str(), m, a);
                if (!file.Int(k, &field)) {
                    Missing(k);
                    return;
                }
                std::printf("psSendParams->RS485PortConfig[0].%s[%d][%d]: %d\n", label.c_str(),
                            m - 1, a - 1, field);
            };
            // `number` marks texts that hold a numeric limit. It only adds a warning when the text
            // could not be read and does not change what is stored.
            auto str_key = [&](const std::string& family, std::string& field, bool number) {
                std::string k = Key(family.c_str(), m, a);
                if (TextSetting(file, k, field, 99)) {
                    std::printf("psSendParams->RS485PortConfig[0].%s[%d][%d]: %s\n", family.c_str(),
                                m - 1, a - 1, field.c_str());
                    return;
                }
                Missing(k);
                // A limit written as a bare number is not a text and so is not read.
                if (number)
                    std::printf("Warning: %s is not a quoted text; it counts as 0\n", k.c_str());
            };
            int_key(kind + "Enabled", kind + "EnabledPerMeterInterface1", d.Enabled);
            // The first enabled alarm on the line raises this flag, and nothing here lowers it
            // again. Events do not raise it, and the test for 0 keeps the message from repeating
            // with each further alarm.
            if (alarms && d.Enabled == 1 && line.runAlarmflagscript == 0) {
                line.runAlarmflagscript = 1;
                std::printf("psSendParams->RS485PortConfig[0].runAlarmflagscript : %d\n",
                            line.runAlarmflagscript);
            }
            str_key(kind + "Name", d.Name, false);
            int_key("FunctionCode" + kind, "FunctionCode" + kind, d.FunctionCode);
            int_key("SelectRegister" + kind, "SelectRegister" + kind, d.SelectRegister);
            int_key("RegisterCount" + kind, "RegisterCount" + kind, d.RegisterCount);
            int_key("DataType" + kind, "DataType" + kind, d.DataType);
            // The limits are kept as texts and are not converted or compared here.
            str_key("UpperThreshold" + kind, d.UpperThreshold, true);
            str_key("LowerThreshold" + kind, d.LowerThreshold, true);
            str_key("UpperHysteresis" + kind, d.UpperHysteresis, true);
            str_key("LowerHysteresis" + kind, d.LowerHysteresis, true);
            // This runs after the register count and data type have been read, as it needs both.
            // Hex definitions are exempt from the minimum. A definition with too few registers,
            // say 1 where its type needs 2, stays enabled and only causes the warning.
            if (d.Enabled == 1 && d.DataType != kRegHex &&
                d.RegisterCount < RegistersNeeded(d.DataType)) {
                std::printf(
                    "Warning: %s %d of meter %d reads %d register(s) but its data type %d needs "
                    "%d\n",
                    kind.c_str(), a, m, d.RegisterCount, d.DataType, RegistersNeeded(d.DataType));
            }
        }
    }
}

}  // namespace

int ReadEnergyMeterConfigs(SendParams& params, const std::string& path) {
    return ReadLine(params, path, 0);
}

// Call this after ReadEnergyMeterConfigs, which sets the per-line meter count used as the loop
// bound. While that count is 0, no definition is read and the result is still 0. One loaded file
// serves both the alarms and the events.
int ReadEnergyMeterAlarmConfigs(SendParams& params, const std::string& path) {
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    ReadDefinitions(file, params.RS485PortConfig[0], true);
    ReadDefinitions(file, params.RS485PortConfig[0], false);
    return 0;
}

int ReadEnergyMeterConfigs2(SendParams& params, const std::string& path) {
    return ReadLine(params, path, 1);
}

}  // namespace gw::meter
