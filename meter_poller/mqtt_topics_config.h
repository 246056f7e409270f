// PellmarMqttConfig.cfg: the poller's topics, QoS settings and main-loop wait,
// read by the pollers' shared reader (common/kits/poller_topics_config.h).
#pragma once

#include "common/kits/poller_topics_config.h"

namespace gw::meter {

constexpr int kMaxTopics = kPollerMaxTopics;
constexpr size_t kTopicWidth = kPollerTopicWidth;

using gw::MqttTopics;
using gw::ReadMqttTopicsConfig;

}  // namespace gw::meter
