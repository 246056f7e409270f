// The rule engine's configuration, read once at start-up into psWendleConfig:
// the generic settings, the topics, the alarm thresholds of the analog inputs
// and temperature sensors, and the rules ("events") with their triggers and
// actions. A rule's keys carry the rule's own name: Event1 = "HighTemp"
// gives HighTempEnable, HighTempSensor1Type, HighTempAction1AlarmRelayNumber
// and so on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gw::wendle {

constexpr const char* kGenericFile = "/root/WendleAppComponent/etc/Config/WendleAppGeneric.cfg";
constexpr const char* kTopicsFile = "/root/WendleAppComponent/etc/Config/WendleAppTopics.cfg";
constexpr const char* kInputFile = "/root/WendleAppComponent/etc/Config/Wendle.cfg";
constexpr const char* kEventsFile =
    "/root/WendleAppComponent/etc/Config/WendleSensorEventsActions.cfg";

constexpr int kMaxEvents = 10;
constexpr int kMaxTriggers = 2;
constexpr int kMaxActions = 2;
constexpr int kMaxTopics = 20;
constexpr int kMaxThresholds = 2;  // analog inputs and temperature sensors
constexpr size_t kNameChars = 49;
constexpr size_t kTopicChars = 511;
// Relay times travel as 8-bit numbers (seconds).
constexpr uint16_t kMaxRelayTime = 255;
// A RelayNumber whose low 8 bits are this sends nothing and ends the rule's actions.
constexpr uint8_t kNoRelay = 255;

// Sensor types of a trigger (the event kinds).
enum SensorType : uint16_t { kDigital = 0, kAnalog = 2, kTemperature = 3 };

// The four states a reading is classified into, in the order of an action's groups.
enum State { kAlarm = 0, kNormal = 1, kLowAlarm = 2, kFailure = 3 };

struct RelaySetting {
    uint16_t RelayNumber = 0;
    uint16_t RelayAction = 0;
    uint16_t RelayOnTimeOut = 0;
    uint16_t RelayOffTimeOut = 0;
};

struct Trigger {
    uint16_t sensorType = 0;
    uint16_t sensorNumber = 0;
    uint16_t triggerState = 0;
};

struct Action {
    std::array<RelaySetting, 4> group;  // by State
};

struct Event {
    std::string i8_EventName;
    uint16_t eventEnable = 0;
    uint16_t numberOfTriggers = 0;
    std::array<Trigger, kMaxTriggers> trigger;
    uint16_t numberOfActions = 0;
    std::array<Action, kMaxActions> action;
};

struct Threshold {
    float upperThreshold = 0.0f;
    float lowerThreshold = 0.0f;
};

struct WendleConfig {
    uint16_t ui16_NoOfEvents = 0;
    uint16_t ui16_SendInterval = 0;  // SendIntervalInSec, slept as milliseconds
    uint16_t ui32_MainLoopSleepInMilliSec = 0;
    std::array<Event, kMaxEvents> events;
    struct {
        uint16_t ui16_NumofSubscribeTopics = 0;
        std::array<std::string, kMaxTopics> i8_SubscribeTopics;
        std::string i8_ExternalCmdPublishTopic;
        std::string i8_InternalCmdPublishTopic;
    } MqttTopics;
    struct {
        std::string i8_LogFileDir;
        std::string i8_LogFileName;
        std::string i8_LogFilePath;  // the directory directly followed by the name
    } GenericConfig;
    struct {
        int16_t ui16_NoOfInput = 0;
        std::array<Threshold, kMaxThresholds> ai;
    } aio;
    struct {
        int16_t noOfTempSensors = 0;
        std::array<Threshold, kMaxThresholds> ts;
    } ts;
};

// Each reader: 0 when the file was read, -1 when it could not be. A file that
// cannot be read is named with where it was looked for and what follows; the
// keys a read file lacks are named in one line with the file (each stays 0
// or empty).
int ReadGenericConfig(WendleConfig* config, const std::string& path);
int ReadTopicsConfig(WendleConfig* config, const std::string& path);
int ReadInputConfig(WendleConfig* config, const std::string& path);
int ReadEventActionConfig(WendleConfig* config, const std::string& path);

// The four readers in order; results not looked at. 0.
int ReadConfig(WendleConfig* config);

}  // namespace gw::wendle
