/*
 * Fills one InputPubConfig from several configuration files, one reader function per group of
 * settings. ReadConfig runs them in a fixed order, because they share state through the config:
 * the input count sets how far the per-input loops go, and the enable flags decide which inputs
 * get their details read. Each reader opens its file through Reader, takes integers through
 * ReadInt, and leaves a field as it was when its key is not found. Values are echoed to standard
 * output as they are stored.
 */
#include "dio_service/dio_config.h"

#include <cstdio>

#include "common/config_reader.h"
#include "common/kits/io_service_config.h"
#include "common/kits/io_service_functions.h"
#include "common/number_parse.h"
#include "common/trace.h"

namespace gw::dio {

namespace {

constexpr const char* kModule = "LibConfigRead";
constexpr const char* kDaemon = "Kestwin";

void Missing(const std::string& key) {
    std::printf("No '%s' setting in configuration file\n", key.c_str());
}

// "DInput<n><suffix>".
std::string InputKey(int n, const char* suffix) {
    return "DInput" + std::to_string(n) + suffix;
}

// Reports a key that could not be read, so callers only need to skip the assignment. They use
// *value only after true, which lets one local variable serve many keys in turn.
bool ReadInt(const gw::ConfigReader& reader, const std::string& key, int32_t* value) {
    if (reader.Int(key, value)) {
        return true;
    }
    Missing(key);
    return false;
}

// A count bounded by its table: larger values would run past the table,
// negative ones mean nothing.
uint16_t BoundedCount(const char* key, int32_t value, int max) {
    // The check comes before the cast to uint16_t, since a cast alone would turn -1 into 65535.
    // With a max of 8, for example, -1 gives 0, 12 gives 8, and 5 passes through without a
    // warning.
    if (value < 0 || value > max) {
        const int bounded = value < 0 ? 0 : max;
        std::printf("Warning: %s = %d is outside 0..%d, using %d\n", key, value, max, bounded);
        return static_cast<uint16_t>(bounded);
    }
    return static_cast<uint16_t>(value);
}

// Loop limit for the per-input readers. It is clamped again here because the config belongs to the
// caller, and a count set by other means than ReadNoOfInputs has not been through BoundedCount.
int Count(const InputPubConfig& config) {
    return config.ui16_NoOfInput < kMaxInputs ? config.ui16_NoOfInput : kMaxInputs;
}

// One reader's file, between its trace lines; what it cannot read or lacks
// is named for the site (ServiceConfigFile).
class Reader {
  public:
    // The consequence text tells what the service does without this file; each reader function
    // passes its own.
    Reader(const std::string& path, const char* consequence)
        : trace_(), file_(kDaemon, path, consequence) {}
    bool Loaded() const { return file_.Loaded(); }
    const gw::ConfigReader& Get() const { return file_.Get(); }

  private:
    // trace_ is declared before file_, and the order matters: members are built in order of
    // declaration and destroyed in reverse. START is therefore printed before the file is opened
    // and END after file_ is gone, also when a reader returns early with -1.
    struct Trace {
        Trace() { TRACE_START(kModule); }
        ~Trace() { TRACE_END(kModule); }
    } trace_;
    gw::iosvc::ServiceConfigFile file_;
};

}  // namespace

// Takes the parts in the order hour, minute, second: "18:30:05" gives 18, 30 and 5. Each part is
// narrowed to a byte with no range check, so a caller gets whatever numbers the text holds.
TimeOfDay ParseTimeOfDay(const std::string& text) {
    int32_t parts[3];
    gw::iosvc::SplitNumbers(text, ':', parts, 3);
    TimeOfDay time;
    time.ui8_Hour = static_cast<uint8_t>(parts[0]);
    time.ui8_Minute = static_cast<uint8_t>(parts[1]);
    time.ui8_Second = static_cast<uint8_t>(parts[2]);
    return time;
}

HolidayDate ParseHolidayDate(const std::string& text) {
    int32_t parts[3];
    gw::iosvc::SplitNumbers(text, '-', parts, 3);
    HolidayDate date;
    date.ui8_Day = static_cast<uint8_t>(parts[0]);
    date.ui8_Month = static_cast<uint8_t>(parts[1]);
    // Kept as years since 1900, the way struct tm counts them: "15-8-2024" gives day 15, month 8,
    // year 124. The comparison keeps an earlier year, or a missing one read as 0, from wrapping
    // around in the unsigned field; it becomes 0.
    date.ui16_Year = static_cast<uint16_t>(parts[2] >= 1900 ? parts[2] - 1900 : 0);
    return date;
}

// Has to run before the other per-input readers, which loop up to the count stored here. If the
// file or the NoOfDInput key is missing the count keeps its old value, and with a count of 0 those
// loops do nothing.
int ReadNoOfInputs(InputPubConfig& config, const std::string& path) {
    Reader file(path, "no digital inputs (NoOfDInput 0)");
    if (!file.Loaded()) {
        return -1;
    }
    int32_t value = 0;
    if (ReadInt(file.Get(), "NoOfDInput", &value)) {
        config.ui16_NoOfInput = BoundedCount("NoOfDInput", value, kMaxInputs);
        std::printf("ui16_NoOfInput = %d\n", config.ui16_NoOfInput);
    }
    if (ReadInt(file.Get(), "NoOfHolidays", &value)) {
        config.ui16_NoOfHolidays = BoundedCount("NoOfHolidays", value, kMaxHolidays);
        std::printf("ui16_NoOfHolidays = %d\n", config.ui16_NoOfHolidays);
    }
    return 0;
}

// Sets the flag that ReadCommonInputConfig and ReadInputConfig test, so it must run before both
// and after the count is known.
int ReadInputsEnable(InputPubConfig& config, const std::string& path) {
    Reader file(path, "every input stays not used");
    if (!file.Loaded()) {
        return -1;
    }
    for (int i = 0; i < Count(config); ++i) {
        int32_t value = 0;
        // Keys count from 1 and the table from 0: "DInput1Enable" goes to Input[0].
        if (ReadInt(file.Get(), InputKey(i + 1, "Enable"), &value)) {
            config.Input[static_cast<size_t>(i)].ui8_InputEnable = static_cast<uint8_t>(value);
            // The mask prints the byte as it was stored, not the full number from the file: 257 is
            // stored and shown as 1.
            std::printf("InputConfig[%d].ui8_InputEnable = %d\n", i, value & 0xFF);
        }
    }
    return 0;
}

// Reads the mode, alarm state, filter times and time window of each enabled input. A missing key
// costs only its own field; the remaining keys of that input are still read.
int ReadCommonInputConfig(InputPubConfig& config, const std::string& path) {
    Reader file(path, "every input stays not used");
    if (!file.Loaded()) {
        return -1;
    }
    const gw::ConfigReader& r = file.Get();
    for (int i = 0; i < Count(config); ++i) {
        InputConfig& input = config.Input[static_cast<size_t>(i)];
        const int n = i + 1;
        // Only exactly 1 enables an input. An input with another value is skipped whole: its
        // fields keep what they held and its missing keys are not reported.
        if (input.ui8_InputEnable != 1) {
            std::printf("DI--%d not enabled \n", n);
            continue;
        }
        int32_t value = 0;
        // This key carries its number at the end ("DIOMode3"), unlike the "DInput3..." keys that
        // InputKey builds.
        if (ReadInt(r, "DIOMode" + std::to_string(n), &value)) {
            input.ui8_DIOMode = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].ui8_DIOMode = %d\n", i, input.ui8_DIOMode);
        }
        if (ReadInt(r, InputKey(n, "AlarmActiveState"), &value)) {
            input.ui8_InputAlarmActiveState = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].ui8_InputAlarmActiveState = %d\n", i,
                        input.ui8_InputAlarmActiveState);
            // Any stored state other than 1 is announced as Low. The choice affects this message
            // only, as the field already holds the number read.
            std::printf(input.ui8_InputAlarmActiveState == 1 ? "Active State is High\n"
                                                             : "Active State is Low\n");
        }
        if (ReadInt(r, InputKey(n, "AlarmActiveFilterTimeInMilliSeconds"), &value)) {
            input.ui32_InputAlarmActiveFilterTime = static_cast<uint32_t>(value);
            std::printf("InputConfig[%d].ui32_InputAlarmActiveFilterTime = %u\n", i,
                        input.ui32_InputAlarmActiveFilterTime);
        }
        if (ReadInt(r, InputKey(n, "AlarmDeActiveFilterTimeInMilliSeconds"), &value)) {
            input.ui32_InputAlarmDeActiveFilterTime = static_cast<uint32_t>(value);
            std::printf("InputConfig[%d].ui32_InputAlarmDeActiveFilterTime = %u\n", i,
                        input.ui32_InputAlarmDeActiveFilterTime);
        }
        if (ReadInt(r, InputKey(n, "TimeDependency"), &value)) {
            input.ui8_TimeDependency = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].ui8_TimeDependency = %d\n", i, input.ui8_TimeDependency);
        }
        // Shared by both times below, and parsed only after a successful read, so a missing stop
        // time never picks up the start time's text.
        std::string text;
        if (r.String(InputKey(n, "AlarmStartTime"), &text)) {
            input.InputAlarmStartTime = ParseTimeOfDay(text);
            std::printf("InputConfig[%d].InputAlarmStartTime = %d:%d:%d\n", i,
                        input.InputAlarmStartTime.ui8_Hour, input.InputAlarmStartTime.ui8_Minute,
                        input.InputAlarmStartTime.ui8_Second);
        } else {
            Missing(InputKey(n, "AlarmStartTime"));
        }
        if (r.String(InputKey(n, "AlarmStopTime"), &text)) {
            input.InputAlarmStopTime = ParseTimeOfDay(text);
            std::printf("InputConfig[%d].InputAlarmStopTime = %d:%d:%d\n", i,
                        input.InputAlarmStopTime.ui8_Hour, input.InputAlarmStopTime.ui8_Minute,
                        input.InputAlarmStopTime.ui8_Second);
        } else {
            Missing(InputKey(n, "AlarmStopTime"));
        }
    }
    return 0;
}

// Fills the rest of the same Input entries: pin, day rule, holiday, mask and notify values.
// ReadConfig gives it a different file from the one holding the enable flags, so the test of
// ui8_InputEnable relies on ReadInputsEnable having run.
int ReadInputConfig(InputPubConfig& config, const std::string& path) {
    Reader file(path, "the inputs have no pins");
    if (!file.Loaded()) {
        return -1;
    }
    const gw::ConfigReader& r = file.Get();
    for (int i = 0; i < Count(config); ++i) {
        InputConfig& input = config.Input[static_cast<size_t>(i)];
        const int n = i + 1;
        if (input.ui8_InputEnable != 1) {
            std::printf("DI--%d not enabled \n", n);
            continue;
        }
        std::printf("Reading Parameters for DInput-%d\n", n);
        int32_t value = 0;
        if (ReadInt(r, InputKey(n, "PinNo"), &value)) {
            input.ui8_InputPinNo = static_cast<uint32_t>(value);
            std::printf("InputConfig[%d].ui8_InputPinNo = %u\n", i, input.ui8_InputPinNo);
        }
        if (ReadInt(r, InputKey(n, "DayDependency"), &value)) {
            input.ui8_DayDependency = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].ui8_DayDependency = %d\n", i, input.ui8_DayDependency);
        }
        std::string text;
        if (r.String(InputKey(n, "AlarmIgnoreDay"), &text)) {
            // The year printed below is the stored one, so 2024 appears as 124.
            input.InputAlarmHolidayIgnore = ParseHolidayDate(text);
            std::printf("InputConfig[%d].InputAlarmHolidayIgnore = %d-%d-%d\n", i,
                        input.InputAlarmHolidayIgnore.ui8_Day,
                        input.InputAlarmHolidayIgnore.ui8_Month,
                        input.InputAlarmHolidayIgnore.ui16_Year);
        } else {
            Missing(InputKey(n, "AlarmIgnoreDay"));
        }
        if (ReadInt(r, InputKey(n, "MaskValue"), &value)) {
            input.ui8_MaskValue = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].ui8_MaskValue = %d\n", i, input.ui8_MaskValue);
        }
        if (ReadInt(r, InputKey(n, "AlarmSetNotifyVal"), &value)) {
            input.Alarm.SetVal = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].AlarmSettings.SetVal = %d\n", i, input.Alarm.SetVal);
        }
        if (ReadInt(r, InputKey(n, "AlarmResetNotifyVal"), &value)) {
            input.Alarm.ResetVal = static_cast<uint8_t>(value);
            std::printf("InputConfig[%d].AlarmSettings.ResetVal = %d\n", i, input.Alarm.ResetVal);
        }
    }
    return 0;
}

// Reads the subscribe topics by number and the publish topics by name. A missing count leaves the
// previous one in force, but the publish topics are read either way.
int ReadTopicsConfig(InputPubConfig& config, const std::string& path) {
    Reader file(path, "no topics: nothing is subscribed or published");
    if (!file.Loaded()) {
        return -1;
    }
    const gw::ConfigReader& r = file.Get();
    MqttTopics& topics = config.Topics;
    int32_t value = 0;
    if (ReadInt(r, "NoOfSubscribeTopics", &value)) {
        topics.ui16_NumofSubscribeTopics =
            BoundedCount("NoOfSubscribeTopics", value, kMaxSubscribeTopics);
        std::printf("ui16_NumofSubscribeTopics = %d\n", topics.ui16_NumofSubscribeTopics);
    }
    // Runs to the bounded count rather than the raw value, which keeps k inside the slots. A count
    // of 2 reads SubscribeTopic1 and SubscribeTopic2 into slots 0 and 1; a missing topic leaves
    // its slot unfilled and does not move the later ones up.
    for (int k = 0; k < topics.ui16_NumofSubscribeTopics; ++k) {
        const std::string key = "SubscribeTopic" + std::to_string(k + 1);
        std::string& slot = topics.i8_SubscribeTopics[static_cast<size_t>(k)];
        if (r.String(key, &slot, kTopicChars)) {
            std::printf("psInputPubConfig->MqttTopics.i8_SubscribeTopics[%d] = %s\n", k,
                        slot.c_str());
        } else {
            Missing(key);
        }
    }
    // Pairs each key prefix with the field it fills: "DIEvent" reads "DIEventPublishTopic". A
    // further publish topic of this kind needs only a new row. The pointers lead into
    // config.Topics, so the reads below write straight to the config.
    const struct {
        const char* prefix;
        std::string* slot;
    } publish[] = {
        {"Periodic", &topics.i8_PeriodicPublishTopic},
        {"ExternalRequest", &topics.i8_ExternalRequestPublishTopic},
        {"InternalRequest", &topics.i8_InternalRequestPublishTopic},
        {"DIEvent", &topics.i8_DIEventPublishTopic},
        {"DIEventCompleteRecord", &topics.i8_DIEventCompleteRecordPublishTopic},
    };
    for (const auto& p : publish) {
        const std::string key = std::string(p.prefix) + "PublishTopic";
        if (r.String(key, p.slot, kTopicChars)) {
            std::printf("psInputPubConfig->MqttTopics.i8_%s = %s\n", key.c_str(), p.slot->c_str());
        } else {
            Missing(key);
        }
    }
    // The per-input replies go back on the request publish topics.
    topics.i8_ExternalRequestReplyTopic = topics.i8_ExternalRequestPublishTopic;
    // Both copies must follow the loop that fills their sources; made earlier, they would take the
    // topics as they were before this read.
    topics.i8_InternalRequestReplyTopic = topics.i8_InternalRequestPublishTopic;
    return 0;
}

// Does not test ui8_InputEnable: every counted input gets its output pin read, enabled or not. The
// pin is kept in the input's own entry, so DOutput3PinNo goes to Input[2].
int ReadOutputConfig(InputPubConfig& config, const std::string& path) {
    Reader file(path, "no relay output pins: no relay is switched");
    if (!file.Loaded()) {
        return -1;
    }
    for (int i = 0; i < Count(config); ++i) {
        const int n = i + 1;
        std::printf("Reading Parameters for DOnput-%d\n", n);
        int32_t value = 0;
        if (ReadInt(file.Get(), "DOutput" + std::to_string(n) + "PinNo", &value)) {
            config.Input[static_cast<size_t>(i)].ui8_OutputPinNo = static_cast<uint32_t>(value);
            std::printf("InputConfig[%d].ui8_OutputPinNo = %u\n", i,
                        config.Input[static_cast<size_t>(i)].ui8_OutputPinNo);
        }
    }
    return 0;
}

// Order matters here: count, then enable flags, then the details that depend on both. The readers'
// results are dropped on purpose of the always-0 contract, so a failed file does not keep the
// later ones from being read.
int ReadConfig(InputPubConfig& config) {
    ReadNoOfInputs(config, kParametersFile);
    ReadInputsEnable(config, kInputsFile);
    ReadCommonInputConfig(config, kInputsFile);
    ReadInputConfig(config, kParametersFile);
    gw::iosvc::ReadGenericConfig(&config.Generic, kGenericFile, kDaemon);
    ReadTopicsConfig(config, kTopicsFile);
    // This loader is given neither the daemon's name nor a consequence text, so a failure is
    // reported here instead of through Reader.
    if (gw::records::ReadFixedPacketConfig(&config.FixedPacket,
                                           gw::records::kFixedPacketConfigPath) != 0) {
        gw::iosvc::ReportUnreadableServiceFile(kDaemon, gw::records::kFixedPacketConfigPath,
                                               "the records carry no marks and no DeviceID");
    }
    ReadOutputConfig(config, kOutputsFile);
    return 0;
}

}  // namespace gw::dio
