// The MQTT client of the meter poller's form, shared by the pollers that
// take it (the meter poller, the RS232 poller, the alarm trigger): the
// bring-up with its topic checks and connect attempts, and the publish that
// logs what it sent. Each daemon passes the values that differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/message_worker.h"
#include "common/mqtt_client.h"
#include "common/visible_text.h"

// What differs between the daemons using the module.
struct PollerClientParams {
    const char* id_base = "";     // client id base
    int connect_attempts = 6;     // 5 s apart
    LogLineWriter log = nullptr;  // the daemon's log writer (nullptr: WriteLogLine)
};

// The pollers' message callback (cfg->app_data holds the MessageWorker):
// prints "on_message_callback:", and every message that passes the prologue
// is queued on the worker, whose thread serves it, so the network thread
// stays free to answer the broker. A failure is printed as "Message not
// handled: <what>" and never leaves the callback.
void PollerMessageCallback(struct mosquitto* mosq, void* obj,
                           const struct mosquitto_message* message);
// The same, printing "Out of on msg call back " once the message is queued
// (the SNMP poller's lines).
void PollerMessageCallbackWithExitLine(struct mosquitto* mosq, void* obj,
                                       const struct mosquitto_message* message);

// Mosquitto_Initialization of the meter poller's form: the meter poller's
// client defaults with host 127.0.0.1 and no debug callbacks, the subscribe
// topics (each printed as "\n\n ****************** Topic = %s***************\n\n";
// an empty one is skipped when subscribing), PollerMessageCallback queueing on
// `worker`; then the shared bring-up: the publish and subscribe topic checks,
// the client, up to params.connect_attempts connects 5 s apart and, once
// connected, a 5 s pause.
// 0, or -1 (after "mosquitto_client_connect failure & number of retries over"
// in the log when every connect failed).
int PollerMosquittoInitialization(MqttClientConfig& cfg, const std::vector<std::string>& topics,
                                  MessageWorker& worker, const PollerClientParams& params);

constexpr size_t kShownRequestChars = gw::kShownReceivedChars;

// The lines a request poller (RS232, SNMP) prints for each request it
// serves: the topic, the payload (both in their visible form, cut to
// kShownRequestChars), its length, QoS and retain flag.
void PrintPollerRequest(const ReceivedMessage& message);

// MqttPublishAndLog: one publish of `payload` on `topic` with `qos`. Failure:
// "Failure: mosquitto_client_publish" twice and "mosquitto_client_publish
// failure" logged, -1. Success: "Success: mosquitto_client_publish" twice,
// "mosquitto_client_publish msg : <payload> to topic <topic>\n" and
// "mosquitto_client_publish retry count : 0\n" logged, 0. Safe from any
// thread.
int MqttPublishAndLog(MqttClientConfig& cfg, int32_t qos, const std::string& topic,
                      const std::string& payload, LogLineWriter log);
