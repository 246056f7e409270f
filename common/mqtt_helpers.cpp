/*
 * Carries a daemon's client from topic checks to a connected state, then gives it locked
 * publishing and text views of what it receives. The bring-up runs its steps in a fixed order and
 * stops at the first failure, except that a failed connect may be tolerated. Outgoing texts pass
 * through the record's own topic, message and length fields, so the record's mutex covers filling
 * and sending them. Incoming payloads are cut at their first zero byte before they are handed on
 * as text.
 */
#include "common/mqtt_helpers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/time_utils.h"

int mosquitto_client_connect_retry(MqttClientConfig* cfg, const ConnectRetry& retry,
                                   bool own_loop) {
    // With `attempts` at 0 or below the loop ends only by connecting, so the failure return below
    // is reached only with a positive limit.
    for (int attempt = 1; retry.attempts <= 0 || attempt <= retry.attempts; ++attempt) {
        // The null test is needed here because `cfg->mosq` is read before client_connect gets the
        // record.
        const int rc = own_loop ? client_connect(cfg != nullptr ? cfg->mosq : nullptr, cfg)
                                : mosquitto_client_connect(cfg);
        if (retry.report)
            retry.report(rc);
        else
            std::printf("%s: mosquitto_client_connect\n", rc == 0 ? "Success" : "Failure");
        if (rc == 0)
            return 0;
        // No pause follows the last attempt: with 3 attempts it runs after the first and second
        // only.
        if ((retry.attempts <= 0 || attempt < retry.attempts) && retry.pause)
            retry.pause();
    }
    if (retry.log != nullptr)
        retry.log("mosquitto_client_connect failure & number of retries over");
    return -1;
}

namespace {

// One topic check with its lines; 0 or -1.
int CheckTopics(MqttClientConfig* cfg, const MqttBringUp& steps, int mode, const char* mode_name) {
    // With the default label and the mode shown, this gives
    // "mosquitto_client_topic_check:CLIENT_PUB".
    const std::string label = std::string(steps.check_label) +
                              (steps.mode_in_check_lines ? std::string(":") + mode_name : "");
    if (mosquitto_client_topic_check(cfg, mode) != 0) {
        std::printf("Failure: %s\n", label.c_str());
        return -1;
    }
    if (steps.success_lines)
        std::printf("Success: %s\n", label.c_str());
    return 0;
}

}  // namespace

int mosquitto_client_bring_up(MqttClientConfig* cfg, const MqttBringUp& steps) {
    if (steps.check_publish_topic && CheckTopics(cfg, steps, CLIENT_PUB, "CLIENT_PUB") != 0)
        return -1;
    if (CheckTopics(cfg, steps, CLIENT_SUB, "CLIENT_SUB") != 0)
        return -1;
    if (mosquitto_client_init(cfg, steps.id_base) != 0) {
        std::printf("Failure: mosquitto_client_init\n");
        return -1;
    }
    if (steps.success_lines)
        std::printf("Success: mosquitto_client_init\n");
    if (steps.after_init)
        steps.after_init(cfg);
    if (steps.prepare && steps.prepare(cfg) != 0)
        return -1;
    // After prepare, which may have set the client up anew.
    if (steps.own_loop)
        mosquitto_threaded_set(cfg->mosq, true);
    // The connect is tried even when its failure is tolerated; the settling pause then still runs,
    // and 0 is returned without a connection.
    if (mosquitto_client_connect_retry(cfg, steps.retry, steps.own_loop) != 0 &&
        !steps.connect_may_fail)
        return -1;
    if (steps.settle_seconds > 0) {
        std::printf("Sleeping for %d Sec...\n", steps.settle_seconds);
        SleepInSecond(steps.settle_seconds);
    }
    return 0;
}

int mosquitto_client_publish_text(MqttClientConfig* cfg, const std::string& topic,
                                  const std::string& payload, std::optional<int> pub_qos) {
    if (cfg == nullptr)
        return 1;
    // The mutex is not recursive, so a caller already holding `publish_mutex` must not call this.
    std::lock_guard<std::mutex> lock(cfg->publish_mutex);
    // The new QoS stays in the record and also applies to later publishes that pass none.
    if (pub_qos.has_value())
        cfg->pub_qos = *pub_qos;
    cfg->topic = topic;
    cfg->message = payload;
    cfg->msglen = static_cast<int>(payload.size());
    const int rc = mosquitto_client_publish(cfg);
    // The library has its own copy by now.
    cfg->message.clear();
    // Reset together with the message, so the length never exceeds the text it describes.
    cfg->msglen = 0;
    return rc;
}

int mosquitto_client_publish_reported(MqttClientConfig* cfg, const std::string& topic,
                                      const std::string& payload, int attempt) {
    const int rc = mosquitto_client_publish_text(cfg, topic, payload);
    std::printf("%s: mosquitto_client_publish\n", rc == 0 ? "Success" : "Failure");
    // On the third attempt, success prints 2 (the retries already spent) and failure prints 3.
    std::printf("retrying - %d time\n", rc == 0 ? attempt - 1 : attempt);
    return rc;
}

std::string PayloadText(const void* payload, size_t length) {
    if (payload == nullptr || length == 0)
        return std::string();
    const char* bytes = static_cast<const char*>(payload);
    // The search for the zero byte is bounded by `length`, so an unterminated payload is not
    // overrun; the three bytes 'o', 'n', 0 give "on".
    return std::string(bytes, strnlen(bytes, length));
}

std::string PayloadText(const struct mosquitto_message* message) {
    // The length is signed, so it is tested before the cast, which would turn a negative value
    // into a huge size.
    if (message == nullptr || message->payloadlen <= 0)
        return std::string();
    return PayloadText(message->payload, static_cast<size_t>(message->payloadlen));
}

ReceivedMessage ReceivedMessageOf(const struct mosquitto_message* message) {
    ReceivedMessage received;
    if (message == nullptr)
        return received;
    received.topic = message->topic != nullptr ? message->topic : "";
    received.payload = PayloadText(message);
    received.retain = message->retain;
    received.qos = message->qos;
    return received;
}

void PrintMessageArrived(const std::string& topic, const std::string& shown_payload,
                         size_t length) {
    std::printf("\n================= message arrived ==============\n");
    std::printf("**Handling topics actions on message**\n");
    std::printf("topic = <%s>\n", topic.c_str());
    std::printf("payload = <%s>\n", shown_payload.c_str());
    std::printf("payloadlen = <%zu>\n", length);
}
