// PellmarMqttConfig.cfg: the poller's topics, QoS settings and main-loop wait.
// The RS232 poller reads its own file of the same form with the same reader.
#pragma once

#include <cstdint>
#include <string>

namespace gw::meter {

constexpr int kMaxTopics = 10;
constexpr size_t kTopicWidth = 100;  // characters, terminator included

struct MqttTopics {
    int32_t i32_KeepAlive = 0;
    int32_t i32_SubscribeQos = 0;
    int32_t i32_PublishQOS = 0;
    int32_t i32_NumOfSubscribedTopics = 0;  // clamped to 0..10
    int32_t i32_NumOfPublishTopics = 0;     // clamped to 0..10
    std::string i8_PellmarSubTopics[kMaxTopics];
    std::string i8_PellmarPubTopics[kMaxTopics];
    int32_t i32_MainLoopWaitIntervalInMilliSec = 0;
};

// Reads `path` (already a root-tree path). 0, or -1 when the file cannot be
// read or parsed ("%s:%d - %s\n" on standard error). Missing keys print
// "Fail to read parameter '%s'\n" and keep their field.
int ReadMqttTopicsConfig(MqttTopics& topics, const std::string& path);

}  // namespace gw::meter
