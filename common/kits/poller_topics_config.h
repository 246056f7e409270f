// The MQTT settings file of the meter poller's form (PellmarMqttConfig.cfg;
// the RS232 poller reads its own file of the same form, LorrickMqttConfig.cfg,
// with the same reader): QoS settings, the topic tables and the main-loop wait.
#pragma once

#include <cstdint>
#include <string>

namespace gw {

constexpr int kPollerMaxTopics = 10;
constexpr size_t kPollerTopicWidth = 100;  // characters, terminator included

// The broker session settings every poller's MQTT file gives.
struct PollerMqttQos {
    int32_t i32_KeepAlive = 0;
    int32_t i32_SubscribeQos = 0;
    int32_t i32_PublishQOS = 0;
};

struct MqttTopics : PollerMqttQos {
    int32_t i32_NumOfSubscribedTopics = 0;  // clamped to 0..10
    int32_t i32_NumOfPublishTopics = 0;     // clamped to 0..10
    std::string i8_PellmarSubTopics[kPollerMaxTopics];
    std::string i8_PellmarPubTopics[kPollerMaxTopics];
    int32_t i32_MainLoopWaitIntervalInMilliSec = 0;
};

// Reads `path` (a board path, or one already below the root). 0, or -1 when
// the file cannot be read or parsed ("%s:%d - %s\n" on standard error).
// Missing keys print "Fail to read parameter '%s'\n" and keep their field; a
// value below 1 is kept and reported ("Please Enter Proper Keep Alive", ...).
int ReadMqttTopicsConfig(MqttTopics& topics, const std::string& path);

}  // namespace gw
