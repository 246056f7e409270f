// Ravelle's second connection to the local broker: everything Ravelle
// publishes (requests, control messages, answers) goes out on it, and it
// tells when the broker has taken each message.
//
// Why a connection of its own: libmosquitto queues the acknowledgement of a
// QoS 1 command (PUBACK) before it calls the message callback, and its
// network thread writes that queue in order once the callback has returned,
// so on the command connection the acknowledgement always leaves ahead of
// the answer the callback published. A kill between those two writes left a
// command acknowledged at the broker and never answered. On this connection
// the answer is acknowledged by the broker while the command's callback still
// runs (WaitAcknowledged), and only then is the command acknowledged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "common/mqtt_client.h"
#include "common/mqtt_helpers.h"

namespace gw::command {

class PublishLink {
  public:
    // Creates and connects the client (id "<id_base>/<pid>-<host>", a clean
    // session, publishes at QoS 1, the broker of `like`) with `retry`'s
    // attempts and prints, and waits up to `bound` for the broker to accept
    // it. 0, or -1 with its "Failure: ..." line.
    int BringUp(const MqttClientConfig& like, const char* id_base, const ConnectRetry& retry,
                std::chrono::milliseconds bound);

    // Publishes `payload` on `topic`, printed as every publish of the
    // daemon is; 0 when the library took it, 1 otherwise. Any thread.
    int Publish(const std::string& topic, const std::string& payload);

    // Where the publishes stand now: WaitAcknowledged(mark) waits for the
    // ones made after this call.
    uint64_t Mark();

    // Waits until the broker has acknowledged every publish taken after
    // `mark`. False when one is still unacknowledged at `bound`, or when one
    // was refused while the connection was down (it may still leave after
    // the reconnect, or never). A publish the library refused while connected
    // (a topic it does not take) is the caller's failure, as before: it is
    // not waited for.
    bool WaitAcknowledged(uint64_t mark, std::chrono::milliseconds bound);

  private:
    static PublishLink* Of(void* obj);
    static void OnConnect(struct mosquitto* mosq, void* obj, int rc);
    static void OnDisconnect(struct mosquitto* mosq, void* obj, int rc);
    static void OnPublish(struct mosquitto* mosq, void* obj, int mid);

    MqttClientConfig client_;
    std::mutex mutex_;                 // guards everything below; held around each publish
    std::condition_variable changed_;  // a publish acknowledged, or the connection came
    bool connected_ = false;
    uint64_t published_ = 0;           // publishes attempted so far
    std::map<int, uint64_t> pending_;  // message id -> its number, until acknowledged
    uint64_t last_lost_ = 0;           // number of the last publish refused while down
};

}  // namespace gw::command
