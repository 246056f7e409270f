/*
 * Fills one IOPubConfig from several settings files and then fits it to the limits of the service.
 * ReadConfig runs the readers in a fixed order, because the web settings supply the input count
 * and the enable flags that later readers depend on. A numeric setting that cannot be read is
 * reported and its field keeps the value it had, and a file that cannot be loaded ends its own
 * reader without stopping the others. CheckConfig is meant for the filled configuration: it lowers
 * values that are too large and returns the warnings as text. InputCount and ConversionOf are also
 * used by the code that reads the inputs.
 */
#include "ai_service/ai_config.h"

#include <cstdio>

#include "common/config_reader.h"
#include "common/kits/io_service_config.h"
#include "common/number_parse.h"
#include "records/io_fixed_packet_config.h"

namespace gw::ai {

namespace {

constexpr const char* kDaemon = "Tamsel";

// Builds the name of a setting of one input, with n counted from 1: Key(2, "Enable") is
// AInput2Enable.
std::string Key(int n, const char* name) {
    return "AInput" + std::to_string(n) + name;
}

// A false result tells the caller to leave its field alone. Callers reuse one variable for many
// keys, so they may take its content only after true.
bool ReadInt(const gw::ConfigReader& reader, const std::string& key, int32_t* value) {
    if (reader.Int(key, value)) {
        return true;
    }
    std::printf("No '%s' setting in configuration file\n", key.c_str());
    return false;
}

// A text that was cut to max_chars still counts as read; the warning is the sole sign of it.
bool ReadString(const gw::ConfigReader& reader, const std::string& key, std::string* value,
                size_t max_chars) {
    bool cut = false;
    if (reader.String(key, value, max_chars, &cut)) {
        if (cut) {
            std::printf("Warning: %s is longer than %zu characters, cut\n", key.c_str(), max_chars);
        }
        return true;
    }
    std::printf("No '%s' setting in configuration file\n", key.c_str());
    return false;
}

// Names the file in its report, unlike the other two helpers. The value comes as a double, and
// most callers narrow it to float themselves.
bool ReadReal(const gw::ConfigReader& reader, const std::string& key, double* value) {
    if (reader.Real(key, value, true)) {
        return true;
    }
    std::printf("No '%s' setting in configuration file <%s>\n", key.c_str(), reader.Path().c_str());
    return false;
}

// The low byte of an integer setting, as the record keeps it; a value that
// does not fit is kept that way and reported.
uint8_t LowByte(const std::string& key, int32_t value) {
    // 300 is reported and kept as 44 (300 - 256), and -1 as 255. The mask in the message gives the
    // same number as the cast below.
    if (value < 0 || value > 255) {
        std::printf("Warning: %s = %d does not fit 8 bits, kept as %d\n", key.c_str(), value,
                    value & 0xFF);
    }
    return static_cast<uint8_t>(value);
}

int Inputs(const IOPubConfig& config) {
    return InputCount(config);
}

}  // namespace

// The bound for the loops over the inputs. It holds even before CheckConfig has lowered the field
// itself, so a count above kMaxInputs in the file does not lead past the last input.
int InputCount(const IOPubConfig& config) {
    return config.ui16_NoOfInput < kMaxInputs ? config.ui16_NoOfInput : kMaxInputs;
}

// Reads hour, minute and second separated by colons. For "8:30" the first two parts become 8 and
// 30, and the second keeps its default because the text has ended. The numbers are not checked
// against the range of a clock.
TimeOfDay ParseTimeOfDay(const std::string& text) {
    TimeOfDay t;
    uint8_t* parts[3] = {&t.ui8_Hour, &t.ui8_Minute, &t.ui8_Second};
    size_t begin = 0;
    for (uint8_t* part : parts) {
        // substr accepts a start equal to the length but throws beyond it. With "8:" the second
        // part starts exactly at the end and is parsed from an empty text, while the third would
        // start past it and is skipped.
        if (begin > text.size()) {
            break;
        }
        // The last part has no colon after it, so it runs to the end of the text.
        size_t end = text.find(':', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        *part = static_cast<uint8_t>(
            gw::StrToLong32(text.substr(begin, end - begin).c_str(), nullptr, 10));
        // Steps over the colon. After the last part this lands one past the length, which is what
        // ends the loop.
        begin = end + 1;
    }
    return t;
}

// The sensor type is asked first and wins over the wiring: a chlorine_mgl sensor with input type
// current_mA is converted as chlorine, not as a plain current. The names must match exactly,
// including case. With no match the input is not converted at all.
Conversion ConversionOf(const SensorMaintenance& sensor) {
    if (sensor.SensorType == "chlorine_mgl") {
        return Conversion::kChlorine;
    }
    if (sensor.SensorType == "temperature_C") {
        return Conversion::kTemperature;
    }
    if (sensor.InputType == "current_mA") {
        return Conversion::kCurrent;
    }
    if (sensor.InputType == "voltage_mV") {
        return Conversion::kVoltage;
    }
    return Conversion::kNone;
}

// Reads into a local record first, so that a failure leaves the marks in config as they were.
int ReadFixedPacketMarks(IOPubConfig& config, const std::string& path) {
    gw::records::IoFixedPacketConfig marks;
    if (gw::records::ReadFixedPacketConfig(&marks, path) != 0) {
        gw::iosvc::ReportUnreadableServiceFile(kDaemon, path, "the records carry no overall marks");
        return -1;
    }
    config.OverallRecordstartmark = marks.OverallRecordstartmark;
    config.OverallRecordendmark = marks.OverallRecordendmark;
    std::printf("OverallRecordstartmark = %s\n", config.OverallRecordstartmark.c_str());
    std::printf("OverallRecordendmark = %s\n", config.OverallRecordendmark.c_str());
    return 0;
}

// Reads the settings in layers, each needed only if the one above is switched on: an enabled input
// gets its sample count, one with alarms its thresholds and dependencies, and one with a time
// dependency its window. Settings of a layer not reached keep their earlier values.
int ReadInputConfigWeb(IOPubConfig& config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path, "no analog inputs (NoOfAInput 0)");
    // The reader belongs to file, which must therefore stay in scope for as long as settings are
    // read. The same pattern serves the other readers below.
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    int32_t value = 0;
    // Comes before the loop because the loop is bounded by this count.
    if (ReadInt(reader, "NoOfAInput", &value)) {
        config.ui16_NoOfInput = static_cast<uint16_t>(value);
        std::printf("psIOPubConfig->ui16_NoOfInput = %d\n", config.ui16_NoOfInput);
    }
    if (ReadInt(reader, "AInputBurstMode", &value)) {
        config.ui8_BurstMode = LowByte("AInputBurstMode", value);
        std::printf("psIOPubConfig->ui8_BurstMode = %d\n", config.ui8_BurstMode);
    }
    for (int n = 1; n <= Inputs(config); ++n) {
        AInputConfig& in = config.InputConfig[static_cast<size_t>(n - 1)];
        // Read before the enable flag, so it is stored for a disabled input too. The alarm
        // functions test the enable flag themselves.
        if (ReadInt(reader, Key(n, "AlarmActiveState"), &value)) {
            in.i32_AlarmActiveState = LowByte(Key(n, "AlarmActiveState"), value);
            std::printf("InputConfig[%d].i32_AlarmActiveState = %d\n", n - 1,
                        in.i32_AlarmActiveState);
        }
        if (ReadInt(reader, Key(n, "Enable"), &value)) {
            in.ui8_InputEnable = LowByte(Key(n, "Enable"), value);
            std::printf("InputConfig[%d].ui8_InputEnable = %d\n", n - 1, in.ui8_InputEnable);
        }
        if (in.ui8_InputEnable != 1) {
            std::printf("InputOption = 0(Not Used) for Input-%d\n", n);
            continue;
        }
        if (ReadInt(reader, Key(n, "NoOfSamples"), &value)) {
            in.i32_NoOfSamples = LowByte(Key(n, "NoOfSamples"), value);
            std::printf("InputConfig[%d].i32_NoOfSamples = %d\n", n - 1, in.i32_NoOfSamples);
        }
        // An input without alarms can still be sampled, since its sample count is already set at
        // this point.
        if (in.i32_AlarmActiveState != 1) {
            std::printf("AlarmNotUsed = 0(Not Used) for Input-%d\n", n);
            continue;
        }
        double real = 0;
        if (ReadReal(reader, Key(n, "UpperThreshold"), &real)) {
            in.f32_InputUpperAlarmThreshold = real;
        }
        if (ReadReal(reader, Key(n, "UpperHysteresis"), &real)) {
            in.f32_InputUpperAlarmHysteresis = static_cast<float>(real);
        }
        // The value at which ClearAlarm may release an upper alarm, worked out once here: a
        // threshold of 30 with a hysteresis of 2 gives 28. It has to follow both reads, and is
        // computed from the stored fields even if one of them was missing from the file.
        in.f32_InputUpperSubValue =
            in.f32_InputUpperAlarmThreshold - static_cast<double>(in.f32_InputUpperAlarmHysteresis);
        std::printf("psIOPubConfig->InputConfig[%d].f32_InputUpperSubValue = %f\n", n - 1,
                    in.f32_InputUpperSubValue);
        if (ReadReal(reader, Key(n, "LowerThreshold"), &real)) {
            in.f32_InputLowerAlarmThreshold = real;
        }
        if (ReadReal(reader, Key(n, "LowerHysteresis"), &real)) {
            in.f32_InputLowerAlarmHysteresis = static_cast<float>(real);
        }
        // The counterpart for the lower alarm lies above its threshold: 10 with a hysteresis of 2
        // gives 12.
        in.f32_InputLowerAddedValue =
            in.f32_InputLowerAlarmThreshold + static_cast<double>(in.f32_InputLowerAlarmHysteresis);
        std::printf("psIOPubConfig->InputConfig[%d].f32_InputLowerAddedValue = %f\n", n - 1,
                    in.f32_InputLowerAddedValue);
        if (ReadInt(reader, Key(n, "DayDependency"), &value)) {
            in.ui8_DayDependency = LowByte(Key(n, "DayDependency"), value);
        }
        if (ReadInt(reader, Key(n, "DayDependencyValue"), &value)) {
            in.ui8_DayDependencyValue = LowByte(Key(n, "DayDependencyValue"), value);
        }
        if (ReadInt(reader, Key(n, "TimeDependency"), &value)) {
            in.ui8_TimeDependency = LowByte(Key(n, "TimeDependency"), value);
        }
        std::printf(
            "InputConfig[%d].ui8_DayDependency = %d, ui8_DayDependencyValue = %d, "
            "ui8_TimeDependency = %d\n",
            n - 1, in.ui8_DayDependency, in.ui8_DayDependencyValue, in.ui8_TimeDependency);
        // EvaluateAlarmValidity looks at the window only when the dependency is 1, so otherwise
        // there is no need for the two times.
        if (in.ui8_TimeDependency != 1) {
            continue;
        }
        std::string text;
        if (ReadString(reader, Key(n, "HolidayCheckStartTime"), &text, 99)) {
            std::printf("Alarm Start Time : %s\n", text.c_str());
            in.HolidayCheckStartTime = ParseTimeOfDay(text);
        }
        if (ReadString(reader, Key(n, "HolidayCheckEndTime"), &text, 99)) {
            std::printf("Alarm End Time : %s\n", text.c_str());
            in.HolidayCheckEndTime = ParseTimeOfDay(text);
        }
    }
    return 0;
}

// Needs the input count and enable flags from ReadInputConfigWeb; run before it, it would go by
// whatever config held at that time. It adds what SET_ADC_PARAMS and the conversions use.
int ReadInputConfig(IOPubConfig& config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path, "the sampling settings of the inputs stay 0");
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    for (int n = 1; n <= Inputs(config); ++n) {
        AInputConfig& in = config.InputConfig[static_cast<size_t>(n - 1)];
        if (in.ui8_InputEnable != 1) {
            continue;
        }
        // Ties the end of each key to its field. The pointers lead into the current input, so the
        // table is built anew for each one.
        struct {
            const char* name;
            int32_t* field;
        } ints[] = {{"SamplingRate", &in.i32_SamplingRate},
                    {"InputRange", &in.i32_InputRange},
                    {"ConversionMode", &in.i32_ConversionMode},
                    {"ChannelNumber", &in.i32_ChannelNumber}};
        for (const auto& f : ints) {
            int32_t value = 0;
            // The low byte is what SET_ADC_PARAMS would keep anyway, so a value that does not fit
            // is reported here, where its key is known.
            if (ReadInt(reader, Key(n, f.name), &value)) {
                *f.field = LowByte(Key(n, f.name), value);
                std::printf("InputConfig[%d].i32_%s = %d\n", n - 1, f.name, *f.field);
            }
        }
        double real = 0;
        // The divisor of the current, chlorine and temperature conversions; the multiplier below
        // is the divisor of the voltage conversion. A zero is stored as it is, and CheckConfig
        // warns about it.
        if (ReadReal(reader, Key(n, "CurDevResistance"), &real)) {
            in.f32_CurDevResistance = static_cast<float>(real);
            std::printf("InputConfig[%d].f32_CurDevResistance = %f\n", n - 1, real);
        }
        if (ReadReal(reader, Key(n, "VolMultiplier"), &real)) {
            in.f32_VolMultiplier = static_cast<float>(real);
            std::printf("InputConfig[%d].f32_VolMultiplier = %f\n", n - 1, real);
        }
    }
    return 0;
}

// Reads settings of the service as a whole, so it depends on no other reader.
int ReadGenericConfig(IOPubConfig& config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(
        kDaemon, path, "the read interval (IOReadProcessInterval) and the burst settings stay 0");
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    // All fields in this table are unsigned, which is why negative numbers are caught before they
    // are stored.
    const struct {
        const char* key;
        uint32_t* field;
    } keys[] = {{"IOReadProcessInterval", &config.ui32_IOReadProcessInterval},
                {"BurstIOReadProcessInterval", &config.ui32_BurstIOReadProcessInterval},
                {"NoofAISamplesTosend", &config.ui32_NoofAISamplesTosend},
                {"BurstAIPeriodicInterval", &config.ui32_BurstAIPeriodicInterval},
                {"MaxAppDataReqId", &config.ui32_MaxAppDataReqId}};
    for (const auto& k : keys) {
        int32_t value = 0;
        if (ReadInt(reader, k.key, &value)) {
            // Remembered separately because value is set to 0 just below, and the burst pause
            // still has to know what the file said.
            const bool negative = value < 0;
            if (negative) {
                std::printf("Warning: %s = %d is negative, using 0\n", k.key, value);
                value = 0;
            }
            *k.field = static_cast<uint32_t>(value);
            std::printf("psIOPubConfig->%s = %u\n", k.key, *k.field);
            // The field's address tells which key this is. The flag separates a pause of 0 that
            // was really set from one that came from a negative number; if the setting is missing,
            // the flag stays as it was.
            if (k.field == &config.ui32_BurstIOReadProcessInterval) {
                // A negative pause is no setting of 0: it takes the floor.
                config.burst_pause_read = !negative;
            }
        }
    }
    return 0;
}

int ReadTopicsConfig(IOPubConfig& config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "no topics: nothing is subscribed or published");
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    AIMqttTopics& t = config.MqttTopics;
    int32_t count = 0;
    if (ReadInt(reader, "NoOfSubscribeTopics", &count)) {
        // Bounded while still a signed 32-bit number: cast first, -1 would become 65535 and the
        // loop below would index far past the topic list.
        if (count < 0 || count > kMaxSubscribeTopics) {
            const int bounded = count < 0 ? 0 : kMaxSubscribeTopics;
            std::printf("Warning: NoOfSubscribeTopics = %d is outside 0..%d, using %d\n", count,
                        kMaxSubscribeTopics, bounded);
            count = bounded;
        }
        t.ui16_NumofSubscribeTopics = static_cast<uint16_t>(count);
    }
    // The keys count from 1 and the array from 0, so SubscribeTopic1 fills entry 0. A topic that
    // cannot be read does not stop the ones after it.
    for (int k = 0; k < t.ui16_NumofSubscribeTopics; ++k) {
        std::string& topic = t.i8_SubscribeTopics[static_cast<size_t>(k)];
        if (ReadString(reader, "SubscribeTopic" + std::to_string(k + 1), &topic, kTopicChars)) {
            std::printf("psIOPubConfig->MqttTopics.i8_SubscribeTopics[%d] = %s\n", k,
                        topic.c_str());
        }
    }
    // Each key is also used in the printed field name, so key and field have to be changed
    // together.
    const struct {
        const char* key;
        std::string* field;
    } topics[] = {{"PeriodicPublishTopic", &t.i8_PeriodicPublishTopic},
                  {"ExternalRequestPublishTopic", &t.i8_ExternalRequestPublishTopic},
                  {"InternalRequestPublishTopic", &t.i8_InternalRequestPublishTopic},
                  {"AIOAlarmPublishTopic", &t.i8_AIOAlarmPublishTopic},
                  {"AIOEventPublishTopic", &t.i8_AIOEventPublishTopic},
                  {"HealthEventPublishTopic", &t.i8_HealthEventPublishTopic},
                  {"ExternalPerRequestPublishTopic", &t.i8_ExternalPerRequestPublishTopic},
                  {"InternalPerRequestPublishTopic", &t.i8_InternalPerRequestPublishTopic}};
    for (const auto& k : topics) {
        if (ReadString(reader, k.key, k.field, kTopicChars)) {
            std::printf("psIOPubConfig->MqttTopics.i8_%s = %s\n", k.key, k.field->c_str());
        }
    }
    return 0;
}

// Covers every input up to the count, enabled or not, and so needs ReadInputConfigWeb to have set
// that count.
int TamselSensorMaintenanceConfig(IOPubConfig& config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "no sensor types: the inputs are not converted");
    const gw::ConfigReader& reader = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    for (int n = 1; n <= Inputs(config); ++n) {
        SensorMaintenance& s = config.AISensorMaintenanceConfig[static_cast<size_t>(n - 1)];
        // Together with the input type this decides what ConversionOf returns, and so whether
        // ReadAnalogInputs handles the input at all.
        if (ReadString(reader, Key(n, "SensorType"), &s.SensorType, kSensorTextChars)) {
            std::printf("psIOPubConfig->AISensorMaintenanceConfig[%d].SensorType = %s\n", n - 1,
                        s.SensorType.c_str());
        }
        if (ReadString(reader, Key(n, "InputType"), &s.InputType, kSensorTextChars)) {
            std::printf("psIOPubConfig->AISensorMaintenanceConfig[%d].InputType = %s\n", n - 1,
                        s.InputType.c_str());
        }
        // The calibration that ConvertSensor applies: (current - Imin) * Slope + Smin +
        // YcalOffset. The plain current and voltage conversions do not use it.
        const struct {
            const char* name;
            float* field;
        } reals[] = {{"Slope", &s.Slope},
                     {"Imin", &s.Imin},
                     {"Smin", &s.Smin},
                     {"YcalOffset", &s.YcalOffset}};
        for (const auto& r : reals) {
            double value = 0;
            if (ReadReal(reader, Key(n, r.name), &value)) {
                *r.field = static_cast<float>(value);
                std::printf("psIOPubConfig->AISensorMaintenanceConfig[%d].%s = %f\n", n - 1, r.name,
                            value);
            }
        }
    }
    return 0;
}

// Returns 0 whatever the readers report. Their results are dropped on purpose of carrying on: one
// unreadable file costs its own settings and not those of the other files.
int ReadConfig(IOPubConfig& config) {
    std::printf("========ENTERING ReadConfig============\n");
    ReadFixedPacketMarks(config, gw::records::kFixedPacketConfigPath);
    // Has to stay ahead of ReadInputConfig and TamselSensorMaintenanceConfig, which loop over the
    // count that is read here.
    ReadInputConfigWeb(config, kWebConfigFile);
    ReadInputConfig(config, kAppConfigFile);
    ReadGenericConfig(config, kGenericConfigFile);
    ReadTopicsConfig(config, kTopicsConfigFile);
    TamselSensorMaintenanceConfig(config, kMaintenanceConfigFile);
    std::printf("=========EXITING ReadConfig=================\n");
    return 0;
}

// Changes config as well as describing it: the input count and the burst sample count are lowered
// to what fits, while the other findings are returned as text without a change. An empty list
// means there was nothing to report.
std::vector<std::string> CheckConfig(IOPubConfig& config) {
    std::vector<std::string> lines;
    if (config.ui16_NoOfInput > kMaxInputs) {
        lines.push_back("NoOfAInput = " + std::to_string(config.ui16_NoOfInput) +
                        " is more than the " + std::to_string(kMaxInputs) +
                        " inputs of the board, using " + std::to_string(kMaxInputs));
        // Comes before the loop and the burst calculation, so the field and InputCount agree from
        // here on.
        config.ui16_NoOfInput = kMaxInputs;
    }
    // Counts the enabled inputs, with or without a known conversion, for the burst bound below.
    int burst_inputs = 0;
    for (int n = 1; n <= InputCount(config); ++n) {
        const AInputConfig& in = config.InputConfig[static_cast<size_t>(n - 1)];
        if (in.ui8_InputEnable != 1) {
            continue;
        }
        ++burst_inputs;
        const std::string name = "AInput" + std::to_string(n);
        if (in.i32_InputRange != 2) {
            lines.push_back(name + "InputRange = " + std::to_string(in.i32_InputRange) +
                            ": readings are scaled at 2 mV per count, exact only for "
                            "InputRange 2 (+-4.096 V)");
        }
        const Conversion c =
            ConversionOf(config.AISensorMaintenanceConfig[static_cast<size_t>(n - 1)]);
        // Follows the divisors of the conversions: the voltage uses VolMultiplier, the other three
        // CurDevResistance. A zero in the one that an input does not use gives no warning.
        if (c == Conversion::kVoltage && in.f32_VolMultiplier == 0) {
            lines.push_back(name + "VolMultiplier is 0: every reading of " + name + " fails");
        } else if ((c == Conversion::kCurrent || c == Conversion::kChlorine ||
                    c == Conversion::kTemperature) &&
                   in.f32_CurDevResistance == 0) {
            lines.push_back(name + "CurDevResistance is 0: every reading of " + name + " fails");
        }
    }
    // The test for at least one input also keeps the division below from dividing by zero.
    if (config.ui8_BurstMode == 1 && burst_inputs > 0) {
        // The number of samples for which one piece per enabled input still fits the value text,
        // rounded down. If the limit were 1000 characters and a piece 10, three inputs would allow
        // 1000 / 30 = 33 samples.
        const uint32_t fit = static_cast<uint32_t>(
            kMaxBurstValueChars / (kBurstPieceChars * static_cast<size_t>(burst_inputs)));
        // Two limits apply, the length of the text and the fixed maximum, and the smaller one
        // decides.
        const uint32_t bound = fit < kMaxBurstSamples ? fit : kMaxBurstSamples;
        if (config.ui32_NoofAISamplesTosend > bound) {
            lines.push_back(
                "NoofAISamplesTosend = " + std::to_string(config.ui32_NoofAISamplesTosend) +
                " does not fit one burst record, using " + std::to_string(bound));
            config.ui32_NoofAISamplesTosend = bound;
        }
    }
    return lines;
}

}  // namespace gw::ai
