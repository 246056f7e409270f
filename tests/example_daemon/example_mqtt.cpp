/*
 * Sets up one shared client configuration, connects with retries, and answers incoming messages in
 * OnMessage, which publishes through that same configuration.
 */
#include "tests/example_daemon/example_mqtt.h"

#include <cstdio>

#include "common/callback_fence.h"
#include "common/log.h"
#include "common/mqtt_helpers.h"
#include "common/time_utils.h"

namespace {

// At file scope because OnMessage still needs it after ExampleMqttStart has returned.
MqttClientConfig g_cfg;

void ReportMessageFailure(const char* what) {
    std::printf("Message not handled: %s\n", what);
}

void OnMessage(struct mosquitto* /*mosq*/, void* obj, const struct mosquitto_message* message) {
    // libmosquitto is a C library, so no exception may unwind out of this callback.
    CallbackFence(ReportMessageFailure, [&] {
        auto* cfg = static_cast<MqttClientConfig*>(obj);
        if (mosquitto_client_message_prologue(cfg, message) != 1)
            return;
        if (mosquitto_client_publish_text(cfg, "example/out", "got:" + PayloadText(message)) != 0)
            WriteLogLine("mosquitto_client_publish failure");
    });
}

}  // namespace

int ExampleMqttStart() {
    mosquitto_client_config_init(&g_cfg, kClientDefaultsCommon);
    g_cfg.debug = true;
    g_cfg.topics = {"example/in"};
    g_cfg.topic_count = 1;
    g_cfg.on_message = OnMessage;
    // A failed topic check skips the client initialisation, and either failure returns before the
    // first connect attempt.
    if (mosquitto_client_topic_check(&g_cfg, CLIENT_SUB) != 0 ||
        mosquitto_client_init(&g_cfg, "mosqExample") != 0) {
        return -1;
    }
    ConnectRetry retry;
    retry.attempts = 4;
    retry.pause = [] { SleepInMilliSecond(1000); };
    retry.log = WriteLogLine;
    return mosquitto_client_connect_retry(&g_cfg, retry);
}
