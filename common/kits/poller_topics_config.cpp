/*
 * Loads a poller's MQTT settings file into an MqttTopics record: first the session values and the
 * two topic counts, then the numbered topic keys up to those counts, then the loop wait. The
 * counts have to be read and clamped before the tables, because they bound the loops that index
 * the arrays. A file that can't be loaded returns before a field is touched.
 */
#include "common/kits/poller_topics_config.h"

#include <cstdio>

#include "common/config_checks.h"

namespace gw {

namespace {

// The same constant sizes the arrays in MqttTopics, so the clamp and the tables change together.
constexpr int kMaxTopics = kPollerMaxTopics;
constexpr size_t kTopicWidth = kPollerTopicWidth;

// An integer key whose value should be 1 or more: a smaller value is reported
// and kept.
void ReadCheckedInt(const ConfigReader& file, const char* key, int32_t& field, const char* proper,
                    const char* label, const char* improper) {
    // A failed read returns before the range check, so neither the proper nor the improper line is
    // printed for it.
    if (!file.Int(key, &field)) {
        std::printf("Fail to read parameter '%s'\n", key);
        return;
    }
    // The check only chooses the message. SubscribeQOS = 0, for instance, prints the improper line
    // and the field still becomes 0.
    if (field >= 1) {
        std::puts(proper);
        // `label` is used as the format itself, so each caller's text needs exactly one %d.
        std::printf(label, field);
    } else {
        std::puts(improper);
    }
}

// `table` must have room for `count` entries, and `label` must take a %d and then a %s.
void ReadTopics(const ConfigReader& file, const char* family, int32_t count, std::string* table,
                const char* label) {
    // Keys count from 1 and the table from 0: n = 3 reads "PellmarSubTopic3" into table[2]. A
    // count of 0 reads nothing, and entries past the count are left as they were.
    for (int n = 1; n <= count; ++n) {
        std::string key = family + std::to_string(n);
        // The limit passed is 99 characters, the width of 100 less the terminator.
        if (TextSetting(file, key, table[n - 1], kTopicWidth - 1)) {
            std::printf(label, n, table[n - 1].c_str());
        } else {
            std::printf("Fail to read parameter '%s'\n", key.c_str());
        }
    }
}

}  // namespace

int ReadMqttTopicsConfig(MqttTopics& topics, const std::string& path) {
    ConfigReader file;
    if (!file.Load(path))
        return -1;
    ReadCheckedInt(file, "KeepAlive", topics.i32_KeepAlive, "Keep Alive Mqtt Parameter is Proper ",
                   "psSendParams->MqttTopics.i32_KeepAlive = %d\n",
                   "Please Enter Proper Keep Alive");
    ReadCheckedInt(
        file, "SubscribeQOS", topics.i32_SubscribeQos, "Subscribe Qos Mqtt Parameter is Proper ",
        "psSendParams->MqttTopics.i32_SubscribeQos = %d\n", "Please Enter Proper Subscribe Qos ");
    ReadCheckedInt(
        file, "PublishQOS", topics.i32_PublishQOS, "Publish Qos Mqtt Parameter is Proper ",
        "psSendParams->MqttTopics.i32_PublishQOS  = %d\n", "Please Enter Proper Publish Qos ");
    ReadCheckedInt(file, "NumOfSubscribedTopics", topics.i32_NumOfSubscribedTopics,
                   "Number of Subscribed Topics Parameter is Proper ",
                   "psSendParams->MqttTopics.i32_NumOfSubscribedTopics  = %d\n",
                   "Please Enter Proper Subscribed Topics ");
    ReadCheckedInt(file, "NumOfPublishTopics", topics.i32_NumOfPublishTopics,
                   "Number of Publish Topics Parameter is Proper ",
                   "psSendParams->MqttTopics.i32_NumOfPublishTopics  = %d\n",
                   "Please Enter Proper Number of Publish Topics ");
    // The tables hold 10 topics each.
    topics.i32_NumOfSubscribedTopics =
        ClampCount("NumOfSubscribedTopics", topics.i32_NumOfSubscribedTopics, kMaxTopics);
    // A 25 in the file becomes 10 and a negative count becomes 0, so the loops below stay inside
    // the arrays.
    topics.i32_NumOfPublishTopics =
        ClampCount("NumOfPublishTopics", topics.i32_NumOfPublishTopics, kMaxTopics);
    ReadTopics(file, "PellmarSubTopic", topics.i32_NumOfSubscribedTopics,
               topics.i8_PellmarSubTopics,
               "psSendParams->MqttTopics.i8_PellmarSubTopics[%d] = %s\n");
    ReadTopics(file, "PellmarPubTopic", topics.i32_NumOfPublishTopics, topics.i8_PellmarPubTopics,
               "psSendParams->MqttTopics.i8_PellmarPubTopics[%d] = %s\n");
    ReadCheckedInt(file, "MainLoopWaitIntervalInMilliSeconds",
                   topics.i32_MainLoopWaitIntervalInMilliSec, "Main Loop Wait Interval is Proper ",
                   "psSendParams->MqttTopics.i32_MainLoopWaitIntervalInMilliSec = %d\n",
                   "Main Loop Wait Interval is ImProper ");
    // Success means only that the file was loaded; missing keys and improper values have been
    // printed but don't change the result.
    return 0;
}

}  // namespace gw
