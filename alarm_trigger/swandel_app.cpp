#include "alarm_trigger/swandel_app.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "alarm_trigger/swandel_config.h"
#include "alarm_trigger/swandel_poll.h"
#include "common/daemon_kit.h"
#include "common/kits/poller_mqtt.h"
#include "common/log.h"
#include "common/run_command.h"
#include "common/time_utils.h"

namespace gw::alarm {

namespace {

// The client lives as long as the process and is never torn down.
MqttClientConfig g_mqtt;

void WriteLogRotateLog(const char* text) {
    vFileLogger(text);
}

const BannerDaemonStart kStart = {
    /*log_dir=*/"/tmp/Log/SwandelApp",
    /*log_file=*/"/tmp/Log/SwandelApp/SwandelLogrotateLog.txt",
    /*logrotate_config=*/"/etc/logrotate.d/SwandelLogrotateConfig",
    /*lock_path=*/"/tmp/SwandelApp",
    /*instance_name=*/"SwandelApp",
    /*signal_name=*/"SwandelApp",
    /*sigbus_failure_log=*/nullptr,
    /*log=*/WriteLogRotateLog,
};

// Sleeps until `deadline` on the monotonic clock (at once when it has passed):
// a step of the wall clock never stretches or shortens the period.
void SleepUntil(double deadline) {
    const double remaining = deadline - MonotonicSeconds();
    if (remaining <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(remaining);
    ts.tv_nsec = static_cast<long>((remaining - static_cast<double>(ts.tv_sec)) * 1e9);
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace

namespace {

// After the lock and the signal thread: the settings, the MQTT client and
// the loop.
int RunSwandelLoop() {
    static std::unique_ptr<SwandelParams> params(new SwandelParams());
    if (ReadSwandelAllConfigs(*params) != 0) {
        ReportMainConfigFailure(WriteLogRotateLog);
        return -1;
    }

    // No topic is subscribed: a message never comes; one that did would only
    // be printed.
    static MessageWorker worker(0, [](const ReceivedMessage& message) {
        std::printf("topic = <%s>\n", message.topic.c_str());
        std::printf("payload = <%s>\n", message.payload.c_str());
        std::printf("payloadlen = <%zu>\n", message.payload.size());
        std::printf("qos = <%d>\n", message.qos);
        std::printf("retain = <%d>\n", message.retain ? 1 : 0);
    });
    worker.Start();
    PollerClientParams client;
    client.id_base = "SwandelApp";
    client.connect_attempts = 3;
    client.log = WriteLogRotateLog;
    if (PollerMosquittoInitialization(g_mqtt, {}, worker, client) != 0) {
        std::puts("Error in Mqtt Initialization Main");
        return -1;
    }

    static AlarmTrigger trigger(
        *params,
        [](const std::string& record) {
            const SwandelMqttTopics& t = params->MqttTopics;
            const std::string& topic = t.i8_SwandelAppPubTopics[0];
            std::printf("######## cfg->topic = <%s> ########\n", topic.c_str());
            std::printf("######## cfg->msglen = <%zu> ########\n", record.size());
            std::printf("######## cfg->message = <%s> ########\n", record.c_str());
            MqttPublishAndLog(g_mqtt, t.i32_PublishQOS, topic, record, WriteLogRotateLog);
        },
        [](const std::string& text) { WriteLogRotateLog(text.c_str()); });
    const double period = params->RS485PortConfig.i32_PollPeriodSeconds;
    for (;;) {
        const double start = MonotonicSeconds();
        char stamp[512];
        GetTimeStampQuiet(stamp, sizeof stamp);
        std::printf("Success: Current System TimeStamp = %s\n", stamp);
        std::printf("Periodically calling time = %s\n", stamp);
        trigger.PollEnergyMeter();
        SleepUntil(start + period);
    }
}

}  // namespace

int RunSwandel(int argc, char** argv) {
    DaemonFace face = BannerFace(kStart);
    face.run = RunSwandelLoop;
    return RunDaemonFace(face, argc, argv);
}

}  // namespace gw::alarm
