/*
 * Runs the request scheduler as a daemon. Main hands RunDaemonFace a function that reads the
 * settings, brings up the MQTT client and enters the endless minute loop. Two threads then work
 * side by side: the main thread drives the Scheduler, while the network thread carries incoming
 * messages through on_message_callback and OnMessage to AlarmRequests. Both publish through the
 * one client in VendrikService::Publish. The settings must be complete before the client starts,
 * because the network thread reads them without a lock.
 */
#include "request_scheduler/vendrik_service.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/config_checks.h"
#include "common/daemon_kit.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/run_command.h"
#include "common/time_utils.h"
#include "common/visible_text.h"
#include "records/board_files.h"
#include "request_scheduler/scheduler.h"

namespace gw::vendrik {

namespace {

constexpr const char* kLockPath = "/tmp/VendrikApp";
constexpr const char* kIdBase = "mosqCorvane";
constexpr int kConnectAttempts = 4;
constexpr int kConnectPauseSeconds = 5;

// The scheduler's client: the meter poller's defaults (in-flight 20, QoS 2),
// with the host its loader sets.
MqttClientDefaults SchedulerDefaults() {
    MqttClientDefaults d = kClientDefaultsMeterPoller;
    d.host = "127.0.0.1";
    return d;
}

// Finds the way back from the C callback to the object: `obj` is taken as the client's
// configuration, whose app_data was set to the service in Mosquitto_Initialization.
void on_message_callback(struct mosquitto* /*mosq*/, void* obj,
                         const struct mosquitto_message* message) {
    auto* cfg = static_cast<MqttClientConfig*>(obj);
    if (cfg == nullptr || message == nullptr || cfg->app_data == nullptr) {
        return;
    }
    // The caller is the C library's network code, which an exception must not unwind through. A
    // message that fails is dropped with a printed line.
    try {
        static_cast<VendrikService*>(cfg->app_data)->OnMessage(message);
    } catch (const std::exception& e) {
        std::printf("Failure: message not handled: %s\n", e.what());
    }
}

}  // namespace

std::string EscapeControl(const std::string& text) {
    return gw::VisibleText(text);
}

// Compares the topic with fixed slots of the subscribe list; a slot counts only while its source
// is enabled. The four tests are independent, so a topic configured in two of these slots triggers
// both branches.
void AlarmRequests::OnMessage(const std::string& topic) {
    const CorvaneSourcesConfigT& c = config_.CorvaneSourcesConfig;
    const CorvaneMqttTopicsT& t = config_.CorvaneMqttTopics;
    const std::string& alarm_topic = t.i8_HTTPSendPublishTopics[5];
    // An empty slot is not subscribed and never names the topic of a message.
    auto is_slot = [&](int n) {
        // n counts from 1 like the SubscribeTopic keys, so slot 3 is element 2.
        return !t.i8_SubscribeTopics[n - 1].empty() && topic == t.i8_SubscribeTopics[n - 1];
    };
    if (c.i32_DataSourcesEnableFlags[1] == 1 && is_slot(3)) {
        std::printf("Alarm Message received for DIO.\n");
        vFileLogger("Alarm Message received for DIO.\n");
        // The test precedes the increment: 1999 gives 2000, and the next alarm finds 2000, goes
        // back to 1000 and is sent as 1001.
        if (gi32_ReqIdDIOAlarm > 1999) {
            gi32_ReqIdDIOAlarm = 1000;
        }
        gi32_ReqIdDIOAlarm += 1;
        publishAppDataRequestAlarm(sink_, alarm_topic, kAppIdDIO, gi32_ReqIdDIOAlarm);
    }
    if (c.i32_DataSourcesEnableFlags[2] == 1 && is_slot(16)) {
        std::printf("Alarm Message received for Temperature.\n");
        // Temperature has its own counter, so its ids advance independently of the DIO ids.
        if (gi32_ReqIdTemperatureAlarm > 1999) {
            gi32_ReqIdTemperatureAlarm = 1000;
        }
        gi32_ReqIdTemperatureAlarm += 1;
        publishAppDataRequestAlarm(sink_, alarm_topic, kAppIdTemperature,
                                   gi32_ReqIdTemperatureAlarm);
    }
    // Looks at the flag of the first RS232 line alone. No request is published in this branch.
    if (c.i32_DataSourcesRS232EnableFlags[0] == 1 && is_slot(17)) {
        std::printf("Alarm Message received for RS232 device. Validating alarm condition\n");
    }
    if (c.i32_DataSourcesSNMPEnableFlags[0] == 1 && is_slot(20)) {
        std::printf("Alarm Message received for SNMP device. Validating alarm condition\n");
    }
}

// A failed publish is logged and not repeated here, and the caller gets no result to act on.
void VendrikService::Publish(const std::string& topic, const std::string& text) {
    // Topic, payload and length are set and published under the client's
    // publish lock: the minute loop and the alarm requests share the client.
    if (mosquitto_client_publish_text(&client_, topic, text) != 0) {
        std::printf("Failure: mosquitto_client_publish\n");
        vFileLogger("mosquitto_client_publish failure");
        return;
    }
    // The escaping applies to the log line; the broker was given the text unchanged.
    const std::string line =
        "mosquitto_client_publish msg : " + EscapeControl(text) + " to topic " + topic + "\n";
    vFileLogger(line.c_str());
    vFileLogger("mosquitto_client_publish retry count : 0\n");
}

void VendrikService::Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        // Nothing to wait for; the pass would only print a sleep of 0.
        return;
    }
    SleepInMilliSecond(milliseconds);
}

// A prologue result of 1 lets the message through, -1 is logged as lack of memory, and other
// values end the handling silently. The payload is only printed and logged: which alarm is
// requested depends on the topic alone.
void VendrikService::OnMessage(const struct mosquitto_message* message) {
    const int prologue = mosquitto_client_message_prologue(&client_, message);
    if (prologue == -1) {
        vFileLogger("Failure: out of memory condition occurred\n");
        return;
    }
    if (prologue != 1) {
        return;
    }
    const std::string payload = PayloadText(message);
    std::printf("messagereceived : %s\n", gw::VisibleText(payload).c_str());
    vFileLogger(EscapeControl(payload).c_str());
    // A missing topic becomes an empty string, which matches no slot.
    alarms_.OnMessage(message->topic != nullptr ? message->topic : "");
}

// The defaults go in first, since the assignments below replace some of them. Needs the topics to
// have been read already.
int VendrikService::Mosquitto_Initialization() {
    mosquitto_client_config_init(&client_, SchedulerDefaults());
    // Corvane_sub_client_config_load
    client_.host = "127.0.0.1";
    client_.debug = true;
    const CorvaneMqttTopicsT& t = config_.CorvaneMqttTopics;
    // ReadTopicsConfig clamped the count to kMaxTopics, so the end of the range stays inside the
    // array.
    client_.topics.assign(t.i8_SubscribeTopics, t.i8_SubscribeTopics + t.ui16_NoOfSubscribeTopics);
    client_.topic_count = t.ui16_NoOfSubscribeTopics;
    // Callback and app_data are set before the bring-up, because messages can arrive once the
    // client is connected; with a null app_data the callback would drop them.
    client_.on_message = on_message_callback;
    client_.app_data = this;
    MqttBringUp steps;
    steps.id_base = kIdBase;
    steps.check_publish_topic = false;
    steps.mode_in_check_lines = false;
    steps.success_lines = false;
    steps.retry.attempts = kConnectAttempts;
    steps.retry.pause = [] { SleepInSecond(kConnectPauseSeconds); };
    steps.retry.log = vFileLogger;
    return mosquitto_client_bring_up(&client_, steps);
}

// Returns only when the client cannot be brought up. The failure travels in start_failed_, which
// Main's run function turns into the exit status.
void VendrikService::Corvane_Publish_Handler() {
    if (Mosquitto_Initialization() != 0) {
        std::printf("Failure: Mosquitto_Initialization, So returning from Main thread\n");
        start_failed_ = true;
        return;
    }
    Scheduler scheduler(config_, *this);
    scheduler.StartupSweep();
    char minute[25] = {};
    GetMinutes(minute, sizeof minute);
    // The pause at the head of every pass; without it (0, a missing key or
    // file) the minute loop would take a whole core.
    const uint32_t pause = static_cast<uint32_t>(gw::LoopPause(
        "Vendrik", "MainWhileLoopSleepInterval", gw::records::kCorvaneGenericConfigPath,
        config_.CorvaneGenericConfig.ui16_MainWhileLoopSleepInterval, gw::kLoopPauseFloorMs, "ms"));
    for (;;) {
        // The pause comes before the clock is read, so the pass gets the current minute and not
        // the one before the sleep. With a pause well under a minute, several passes in a row see
        // the same minute.
        SleepInMilliSecond(pause);
        GetMinutes(minute, sizeof minute);
        scheduler.Pass(static_cast<uint8_t>(std::atoi(minute)));
    }
}

int VendrikService::Main(int argc, char** argv) {
    // The scheduler carries the collector's signal handler and so its name.
    DaemonFace face = BannerFace({kLogDir, kLogFile, kLogrotateConfig, kLockPath, "Corvane",
                                  "Corvane", "Corvane: Failed to handle SIGBUS", vFileLogger});
    face.error_status = 1;
    face.run = [this] {
        // Starts from zeroed totals, which the readers add to. The assignment replaces the
        // contents in place, so the reference alarms_ holds to config_ stays valid.
        config_ = CorvaneMainStructure();
        ReadConfig(&config_);
        Corvane_Publish_Handler();
        return start_failed_ ? 1 : 0;
    };
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::vendrik
