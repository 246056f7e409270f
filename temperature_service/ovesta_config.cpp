/*
 * Fills the temperature service's configuration from its settings files: the sensors, the generic
 * settings, the MQTT topics and the fixed packet settings. ReadConfig runs the readers in a fixed
 * order on one InputPubConfig, and the sensor count has to be stored before the sensor ids are
 * read, because it bounds that loop. The readers defined here return -1 when their file is not
 * loaded and 0 otherwise, even if keys are missing. ReadConfig carries on past such failures, so
 * the daemon gets whatever could be read.
 */
#include "temperature_service/ovesta_config.h"

#include <cstdio>

#include "common/config_checks.h"
#include "common/config_reader.h"
#include "common/kits/io_service_config.h"
#include "io/onewire.h"

namespace gw::ovesta {

namespace {

constexpr const char* kDaemon = "Ovesta";

// Only prints: the caller decides what a missing key means, and the setting keeps the value it
// had.
void Missing(const std::string& key) {
    std::printf("No '%s' setting in configuration file\n", key.c_str());
}

}  // namespace

// A file that is not loaded, or one without the key, leaves the count in config as it was; only
// the first gives -1.
int ReadNoOfInputs(InputPubConfig* config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "no temperature sensors (NoOfTemperatureSensors 0)");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    int32_t v = 0;
    if (!f.Int("NoOfTemperatureSensors", &v)) {
        Missing("NoOfTemperatureSensors");
        return 0;
    }
    // The sensor and reading tables hold kMaxSensors entries.
    config->ui16_NoOfInput = static_cast<uint16_t>(
        gw::ClampCount("NoOfTemperatureSensors", static_cast<uint16_t>(v), kMaxSensors));
    std::printf("ui16_NoOfInput = %d\n", config->ui16_NoOfInput);
    return 0;
}

// Needs the count that ReadNoOfInputs stored: with 0 sensors the loop does not run and no id is
// looked up.
int ReadInputConfig(InputPubConfig* config, const std::string& path) {
    gw::iosvc::ServiceConfigFile file(kDaemon, path, "no sensor ids: every sensor reads 99.99");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    for (int n = 1; n <= config->ui16_NoOfInput; ++n) {
        std::printf("Reading Parameters for TemperatureSensor-%d\n", n);
        // Keys count from 1 and table entries from 0: TemperatureSensorAddress_1 goes into
        // InputConfig[0].
        SensorConfig& sensor = config->InputConfig[static_cast<size_t>(n - 1)];
        const std::string key = "TemperatureSensorAddress_" + std::to_string(n);
        if (gw::TextSetting(f, key, sensor.tempaddress, kSensorIdChars)) {
            std::printf("psInputPubConfig->InputConfig[%d].tempaddress = %s\n", n - 1,
                        sensor.tempaddress.c_str());
        } else {
            Missing(key);
        }
        // An id with '/' (or "." / "..") would read a file outside the
        // 1-wire directory into a record sent to the server; a missing id
        // names no sensor. Either reads 99.99.
        if (!gw::io::ValidSensorId(sensor.tempaddress)) {
            // The sensor keeps its place in the table, so the sensors after it keep their numbers,
            // and the function still returns 0.
            sensor.refused = true;
            std::printf("%s = \"%s\" refused: not a sensor directory of %s; it reads 99.99\n",
                        key.c_str(), sensor.tempaddress.c_str(), gw::io::kOneWireDir);
        }
    }
    return 0;
}

// Reads the subscribe topics by number and the publish topics by name. A missing key is reported
// and the rest are still read.
int ReadTopicsConfig(InputPubConfig* config, const std::string& path) {
    MqttTopics& t = config->Topics;
    gw::iosvc::ServiceConfigFile file(kDaemon, path,
                                      "no topics: nothing is subscribed or published");
    const gw::ConfigReader& f = file.Get();
    if (!file.Loaded()) {
        return -1;
    }
    int32_t v = 0;
    if (f.Int("NoOfSubscribeTopics", &v)) {
        t.ui16_NumofSubscribeTopics = static_cast<uint16_t>(
            gw::ClampCount("NoOfSubscribeTopics", static_cast<uint16_t>(v), kMaxTopics));
    } else {
        Missing("NoOfSubscribeTopics");
    }
    // The count was clamped to kMaxTopics, the limit meant for the slots written here.
    for (int n = 1; n <= t.ui16_NumofSubscribeTopics; ++n) {
        const std::string key = "SubscribeTopic" + std::to_string(n);
        std::string& slot = t.i8_SubscribeTopics[static_cast<size_t>(n - 1)];
        if (!gw::TextSetting(f, key, slot, kTopicChars)) {
            Missing(key);
            // The slot is passed over, not closed up: without SubscribeTopic2, SubscribeTopic3
            // still goes into slot 2.
            continue;
        }
        std::printf("psInputPubConfig->MqttTopics.i8_SubscribeTopics[%d] = %s\n", n - 1,
                    slot.c_str());
    }
    // Pairs the start of each key with the string it fills, so "Periodic" is looked up as
    // PeriodicPublishTopic. Another publish topic needs only a row here.
    const std::pair<const char*, std::string*> publish[] = {
        {"Periodic", &t.i8_PeriodicPublishTopic},
        {"ExternalRequest", &t.i8_ExternalRequestPublishTopic},
        {"InternalRequest", &t.i8_InternalRequestPublishTopic},
        {"TemperatureEvent", &t.i8_TemperatureEventPublishTopic},
        {"TemperatureEventCompleteRecord", &t.i8_TemperatureEventCompleteRecordPublishTopic},
    };
    for (const auto& [prefix, out] : publish) {
        const std::string key = std::string(prefix) + "PublishTopic";
        if (!gw::TextSetting(f, key, *out, kTopicChars)) {
            Missing(key);
        }
    }
    // The reply topics have no keys of their own. They are copied after the loop, since before it
    // the publish topics would not have been read yet.
    t.i8_ExternalRequestReplyTopic = t.i8_ExternalRequestPublishTopic;
    t.i8_InternalRequestReplyTopic = t.i8_InternalRequestPublishTopic;
    return 0;
}

// Returns 0 whatever the readers report, so a caller cannot tell from the result that a file was
// unreadable.
int ReadConfig(InputPubConfig* config) {
    ReadNoOfInputs(config, kConfigParametersFile);
    ReadInputConfig(config, kConfigParametersFile);
    // A HoldPrevState other than 0 and 1 packs the quoted values of 1.
    gw::iosvc::ReadGenericConfig(&config->Generic, kGenericFile, kDaemon, 1);
    ReadTopicsConfig(config, kTopicsFile);
    // This reader's result is checked here, and a failure is reported with what it means for the
    // records; the start goes on.
    if (gw::records::ReadFixedPacketConfig(&config->FixedPacket,
                                           gw::records::kFixedPacketConfigPath) != 0) {
        gw::iosvc::ReportUnreadableServiceFile(kDaemon, gw::records::kFixedPacketConfigPath,
                                               "the records carry no marks and no DeviceID");
    }
    return 0;
}

}  // namespace gw::ovesta
