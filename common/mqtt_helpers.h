// Helpers every daemon's MQTT module builds on, over the client wrapper
// (mqtt_client.h): the connect attempts of a start-up, a publish of one text
// under the client's publish lock, and a received payload as text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/log.h"
#include "common/message_worker.h"
#include "common/mqtt_client.h"

// How a daemon's start-up tries to connect.
struct ConnectRetry {
    // 0: until connected (a daemon that has nothing to do without its broker).
    int attempts = 1;
    // Runs between two attempts: the daemon's own pause (with whatever it
    // prints); empty: no pause.
    std::function<void()> pause;
    // Takes "mosquitto_client_connect failure & number of retries over" after
    // the last failed attempt; nullptr: not logged.
    LogLineWriter log = nullptr;
    // Takes each attempt's result (0: connected) in place of the "Success:" /
    // "Failure: mosquitto_client_connect" lines, for a daemon that reports
    // its attempts in its own words; empty: those lines.
    std::function<void(int rc)> report;
};

// Up to `retry.attempts` connects (mosquitto_client_connect; with `own_loop`
// one connect that starts no network thread, its result the library's code).
// Prints "Success: mosquitto_client_connect" once connected, "Failure:
// mosquitto_client_connect" after each failed attempt, unless `retry.report`
// takes the results. 0 when connected, -1 when every attempt failed.
int mosquitto_client_connect_retry(MqttClientConfig* cfg, const ConnectRetry& retry,
                                   bool own_loop = false);

// The one MQTT bring-up every daemon makes after filling its record
// (host, topics, callbacks, QoS): the topic checks, the client's creation,
// the connect with its retries, and the settling pause. Each daemon keeps
// its own lines through these settings.
struct MqttBringUp {
    const char* id_base = "";  // the client id base (mosquitto_client_init)
    // "<check_label>" in the topic check lines: "Success: <label>:CLIENT_PUB".
    const char* check_label = "mosquitto_client_topic_check";
    bool check_publish_topic = true;  // the publish topic is checked first
    bool mode_in_check_lines = true;  // ":CLIENT_PUB" / ":CLIENT_SUB" after the label
    bool success_lines = true;        // the "Success: ..." lines of checks and creation
    // Runs once the client exists and before it connects (a callback that
    // must be in place before the first acknowledgement); empty: nothing.
    std::function<void(MqttClientConfig*)> after_init;
    // Runs after after_init, and may refuse: the daemon's own set-up of the
    // client that can fail (its security, its own callbacks and connect-time
    // lines). Non-zero ends the bring-up before any connect (the step prints
    // its own lines); empty: nothing.
    std::function<int(MqttClientConfig*)> prepare;
    ConnectRetry retry;
    // false: the bring-up ends with -1 when every connect attempt failed.
    // true: it goes on unconnected, for a daemon whose own loop connects
    // again (mosquitto_loop_forever reconnects by itself).
    bool connect_may_fail = false;
    // false: the connect starts libmosquitto's network thread. true: the
    // daemon runs the client's loop itself (mosquitto_loop_forever on its main
    // thread, or a loop of its own): no network thread is started, and the
    // client is made thread-aware for publishes from the daemon's other
    // threads.
    bool own_loop = false;
    // After the connect: "Sleeping for <n> Sec..." and a pause of n seconds
    // (0: neither).
    int settle_seconds = 0;
};

// Runs the bring-up on `cfg`: 0 when connected (and settled), -1 at the
// first step that failed (its "Failure: ..." line printed).
int mosquitto_client_bring_up(MqttClientConfig* cfg, const MqttBringUp& steps);

// Publishes `payload` (its bytes; a terminating NUL that must travel is part
// of it) on `topic` through the record, holding cfg->publish_mutex around
// filling topic/message/msglen and the publish, so that threads never mix
// their messages. `pub_qos`, when given, becomes the record's publish QoS.
// The result of mosquitto_client_publish: 0 accepted, 1 not.
int mosquitto_client_publish_text(MqttClientConfig* cfg, const std::string& topic,
                                  const std::string& payload,
                                  std::optional<int> pub_qos = std::nullopt);

// mosquitto_client_publish_text with its result printed as the daemons print
// it: "Success: mosquitto_client_publish" and "retrying - <attempt - 1> time",
// or "Failure: mosquitto_client_publish" and "retrying - <attempt> time",
// where `attempt` counts this daemon's attempts from 1. The same 0/1.
int mosquitto_client_publish_reported(MqttClientConfig* cfg, const std::string& topic,
                                      const std::string& payload, int attempt = 1);

// The lines a daemon prints as it takes up a received message:
// "\n================= message arrived ==============", "**Handling topics
// actions on message**", "topic = <topic>", "payload = <shown_payload>" and
// "payloadlen = <length>" (the length of the payload as received).
void PrintMessageArrived(const std::string& topic, const std::string& shown_payload, size_t length);

// The payload as text: its bytes up to the first NUL (a sender may count a
// terminating NUL in the length); empty for an empty or missing payload.
std::string PayloadText(const struct mosquitto_message* message);
// The same for `length` bytes at `payload`.
std::string PayloadText(const void* payload, size_t length);

// Topic, payload text, retain flag and QoS of `message`, for a MessageWorker.
ReceivedMessage ReceivedMessageOf(const struct mosquitto_message* message);
