/*
 * Fills a WendleConfig from four key files, one reader per file. Each reader loads its file,
 * returns -1 with the config untouched if that fails, and otherwise copies the settings over and
 * reports the missing keys last. Integer settings pass through U16, which leaves a field alone
 * when its key is missing, so the config should start out fresh with its zero defaults. Counts are
 * clamped to their tables before they bound a loop, and this keeps the array indexing in range.
 * The readers write to separate members, so one failed file does not disturb what the others read.
 */
#include "rule_engine/wendle_config.h"

#include <cstdio>

#include "common/config_checks.h"
#include "common/config_reader.h"

namespace gw::wendle {

namespace {

constexpr const char* kDaemon = "Wendle";

// The keys a read file lacked, in one line with the file (each stays 0 or
// empty).
void ReportMissing(const gw::ConfigReader& f) {
    // Readers call this after their last lookup, just before they return 0.
    gw::ReportMissingKeys(kDaemon, f);
}

// The low 16 bits of an integer setting; false (nothing stored) when missing.
bool U16(const gw::ConfigReader& f, const std::string& key, uint16_t* out) {
    // Read as 32 bits first and then cut: 65537 is stored as 1.
    int32_t v = 0;
    // The false result lets callers skip the clamping or printing that makes sense only for a
    // value just read.
    if (!f.Int(key, &v)) {
        return false;
    }
    *out = static_cast<uint16_t>(v & 0xFFFF);
    return true;
}

// A count kept within its table.
uint16_t Count(const char* key, uint16_t value, int limit) {
    // Callers use the result as a loop bound over a std::array whose operator[] checks nothing, so
    // a new table needs its own limit passed here.
    return static_cast<uint16_t>(gw::ClampCount(key, value, limit));
}

void Text(const gw::ConfigReader& f, const std::string& key, std::string* out, size_t chars) {
    gw::TextSetting(f, key, *out, chars);
}

// A relay time in seconds: the wire carries 8 bits, so a longer time is
// reported and kept at the longest one the command processor can run.
void RelayTime(const gw::ConfigReader& f, const std::string& key, uint16_t* out) {
    // The comparison runs only after a successful read. A configured 300 is stored first, then
    // reported and replaced by 255.
    if (U16(f, key, out) && *out > kMaxRelayTime) {
        std::printf("Warning: %s = %u is above %u seconds: %u is used\n", key.c_str(), *out,
                    kMaxRelayTime, kMaxRelayTime);
        *out = kMaxRelayTime;
    }
}

// Keys are built from family, number and suffix: "AI" and 1 give AI1UpperThreshold, stored in
// entry 0 of the table. The count must already be clamped to kMaxThresholds.
void Thresholds(const gw::ConfigReader& f, const char* family, int count,
                std::array<Threshold, kMaxThresholds>* table) {
    for (int n = 1; n <= count; ++n) {
        Threshold& t = (*table)[static_cast<size_t>(n - 1)];
        // Each suffix is paired with the field it fills, so both thresholds go through the same
        // lookup.
        for (const auto& [suffix, out] :
             {std::pair<const char*, float*>{"UpperThreshold", &t.upperThreshold},
              {"LowerThreshold", &t.lowerThreshold}}) {
            const std::string key = std::string(family) + std::to_string(n) + suffix;
            double value = 0.0;
            // A missing key leaves the threshold as it was, 0.0 in a fresh config.
            if (f.Real(key, &value, true)) {
                *out = static_cast<float>(value);
            }
        }
    }
}

}  // namespace

int ReadGenericConfig(WendleConfig* config, const std::string& path) {
    gw::ConfigReader f;
    if (!gw::LoadOrReport(f, kDaemon, path,
                          "no pause after a relay command, and no log settings")) {
        return -1;
    }
    if (U16(f, "SendIntervalInSec", &config->ui16_SendInterval)) {
        std::printf("ui16_SendInterval = %d\n", config->ui16_SendInterval);
    }
    if (U16(f, "MainLoopSleepInMilliSec", &config->ui32_MainLoopSleepInMilliSec)) {
        std::printf("ui32_MainLoopSleepInMilliSec = %d\n", config->ui32_MainLoopSleepInMilliSec);
    }
    auto& g = config->GenericConfig;
    Text(f, "LogFileDir", &g.i8_LogFileDir, kNameChars);
    std::printf("psWendleConfig->GenericConfig.i8_LogFileDir = %s\n", g.i8_LogFileDir.c_str());
    Text(f, "LogFileName", &g.i8_LogFileName, kNameChars);
    std::printf("psWendleConfig->GenericConfig.i8_LogFileName = %s\n", g.i8_LogFileName.c_str());
    // No separator is put between the two, so LogFileDir has to end with a slash for the file to
    // land inside that directory.
    g.i8_LogFilePath = g.i8_LogFileDir + g.i8_LogFileName;
    // Two parts that are each within the limit can still join to a longer path: 30 and 25
    // characters make 55, of which the first 49 are kept. The warning is printed before the cut so
    // that it shows the full path.
    if (g.i8_LogFilePath.size() > kNameChars) {
        std::printf("Warning: the log file path %s is longer than %zu characters and is cut\n",
                    g.i8_LogFilePath.c_str(), kNameChars);
        g.i8_LogFilePath.resize(kNameChars);
    }
    ReportMissing(f);
    return 0;
}

int ReadTopicsConfig(WendleConfig* config, const std::string& path) {
    auto& t = config->MqttTopics;
    gw::ConfigReader f;
    if (!gw::LoadOrReport(f, kDaemon, path,
                          "no event topic is subscribed and no command topic is set")) {
        return -1;
    }
    // Clamped before the loop below, which fills one table entry per counted topic.
    if (U16(f, "NoOfSubscribeTopics", &t.ui16_NumofSubscribeTopics)) {
        t.ui16_NumofSubscribeTopics =
            Count("NoOfSubscribeTopics", t.ui16_NumofSubscribeTopics, kMaxTopics);
    }
    // Keys count from 1 and the table from 0: SubscribeTopic1 goes to entry 0.
    for (int n = 1; n <= t.ui16_NumofSubscribeTopics; ++n) {
        Text(f, "SubscribeTopic" + std::to_string(n),
             &t.i8_SubscribeTopics[static_cast<size_t>(n - 1)], kTopicChars);
    }
    Text(f, "ExternalCmdPublishTopic", &t.i8_ExternalCmdPublishTopic, kTopicChars);
    Text(f, "InternalCmdPublishTopic", &t.i8_InternalCmdPublishTopic, kTopicChars);
    ReportMissing(f);
    return 0;
}

int ReadInputConfig(WendleConfig* config, const std::string& path) {
    gw::ConfigReader f;
    if (!gw::LoadOrReport(
            f, kDaemon, path,
            "no analog input or temperature sensor has thresholds: their rules are skipped")) {
        return -1;
    }
    // U16 needs a uint16_t to write to, while the field is signed. After the clamp the value is at
    // most 2, so the cast changes nothing.
    uint16_t count = 0;
    if (U16(f, "NoOfAI", &count)) {
        config->aio.ui16_NoOfInput = static_cast<int16_t>(Count("NoOfAI", count, kMaxThresholds));
    }
    // With NoOfAI missing, the count is still 0 in a fresh config and no threshold key is looked
    // up.
    Thresholds(f, "AI", config->aio.ui16_NoOfInput, &config->aio.ai);
    int32_t v = 0;
    if (f.Int("noOfTempSensors", &v)) {
        config->ts.noOfTempSensors = static_cast<int16_t>(
            Count("noOfTempSensors", static_cast<uint16_t>(v), kMaxThresholds));
    }
    Thresholds(f, "TemperatureSensor", config->ts.noOfTempSensors, &config->ts.ts);
    ReportMissing(f);
    return 0;
}

int ReadEventActionConfig(WendleConfig* config, const std::string& path) {
    gw::ConfigReader f;
    if (!gw::LoadOrReport(f, kDaemon, path, "no rule is applied")) {
        return -1;
    }
    if (U16(f, "NoOfEvents", &config->ui16_NoOfEvents)) {
        config->ui16_NoOfEvents = Count("NoOfEvents", config->ui16_NoOfEvents, kMaxEvents);
    }
    // The order must match enum State, because the same index g picks both the key text and the
    // group: "LowAlarm" is 2, as is kLowAlarm.
    static const char* const kGroups[4] = {"Alarm", "Normal", "LowAlarm", "Failure"};
    for (int n = 1; n <= config->ui16_NoOfEvents; ++n) {
        std::printf("Reading Parameters for Event-%d\n", n);
        Event& e = config->events[static_cast<size_t>(n - 1)];
        Text(f, "Event" + std::to_string(n), &e.i8_EventName, kNameChars);
        // The rule's name is the prefix of its other keys, so it has to be read first. Two rules
        // with the same name would read the same settings.
        const std::string& name = e.i8_EventName;
        U16(f, name + "Enable", &e.eventEnable);
        // Only exactly 1 enables a rule; a missing key leaves 0 and so disables it.
        if (e.eventEnable != 1) {
            continue;  // a disabled rule keeps no triggers and no actions
        }
        if (U16(f, name + "NumberOfSensors", &e.numberOfTriggers)) {
            e.numberOfTriggers =
                Count((name + "NumberOfSensors").c_str(), e.numberOfTriggers, kMaxTriggers);
        }
        for (int j = 1; j <= e.numberOfTriggers; ++j) {
            Trigger& t = e.trigger[static_cast<size_t>(j - 1)];
            const std::string prefix = name + "Sensor" + std::to_string(j);
            // The number is stored as it stands, without a check against SensorType.
            U16(f, prefix + "Type", &t.sensorType);
            U16(f, prefix + "Number", &t.sensorNumber);
            U16(f, prefix + "TriggerState", &t.triggerState);
        }
        if (U16(f, name + "NumberOfActions", &e.numberOfActions)) {
            e.numberOfActions =
                Count((name + "NumberOfActions").c_str(), e.numberOfActions, kMaxActions);
        }
        for (int k = 1; k <= e.numberOfActions; ++k) {
            Action& a = e.action[static_cast<size_t>(k - 1)];
            const std::string prefix = name + "Action" + std::to_string(k);
            // One setting is read for all four states before the next: for HighTemp, first
            // HighTempAction1AlarmRelayNumber to HighTempAction1FailureRelayNumber, then the relay
            // actions, then the times.
            for (int g = 0; g < 4; ++g) {
                U16(f, prefix + kGroups[g] + "RelayNumber", &a.group[g].RelayNumber);
            }
            for (int g = 0; g < 4; ++g) {
                U16(f, prefix + kGroups[g] + "RelayAction", &a.group[g].RelayAction);
            }
            for (int g = 0; g < 4; ++g) {
                // Times go through RelayTime and not plain U16, because they have to fit the 8
                // bits of the command.
                RelayTime(f, prefix + kGroups[g] + "RelayOnTimeOut", &a.group[g].RelayOnTimeOut);
            }
            for (int g = 0; g < 4; ++g) {
                RelayTime(f, prefix + kGroups[g] + "RelayOffTimeOut", &a.group[g].RelayOffTimeOut);
            }
        }
    }
    ReportMissing(f);
    return 0;
}

// A file that cannot be read leaves its part of the config at the defaults while the other files
// are still read. The result is 0 even then, so a caller cannot learn of a failure from it.
int ReadConfig(WendleConfig* config) {
    ReadGenericConfig(config, kGenericFile);
    ReadTopicsConfig(config, kTopicsFile);
    ReadInputConfig(config, kInputFile);
    ReadEventActionConfig(config, kEventsFile);
    return 0;
}

}  // namespace gw::wendle
