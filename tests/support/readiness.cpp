#include "tests/support/readiness.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/board_paths.h"
#include "tests/support/broker.h"
#include "tests/support/mqtt_capture.h"
#include "tests/support/tls_broker.h"

namespace gwtest {
namespace {

// Printed by the common MQTT client for each acknowledged subscription.
constexpr const char* kSubscribed = "Subscribed (mid:";
// Logged by a broker for each acknowledged subscription of a client with a
// library-made id (the MQTT forwarder's two clients).
constexpr const char* kSubAckToAuto = "Sending SUBACK to auto-";

// Daemons on the common MQTT client and how many topics each subscribes.
struct SubscribedCount {
    const char* program;
    int topics;
};
constexpr SubscribedCount kSubscribedCounts[] = {
    {"Corvane", 18},  // 20 slots, 18 and 19 are empty
    {"Quenby", 7},
    {"Dunmere", 3},
    {"example_daemon", 1},
};

// The meter poller's probe: a read request of line 1 for meter 9999.
constexpr const char* kPellmarProbe = "<,12,0,1,9999,>";
constexpr const char* kPellmarProbeSeen = "IOCard1/K736/IREQ/EnergyMeterDataRequest received";

// The MQTT forwarder's local client subscribes the six DbPackets and the
// command responses; its external client the server's command topic.
constexpr int kOstrelLocalTopics = 7;
constexpr int kOstrelExternalTopics = 1;

bool Failed(Process& daemon, const std::string& missing) {
    ADD_FAILURE() << daemon.Name() << " is not ready: " << missing
                  << (daemon.Running()
                          ? ""
                          : " (it has ended: " +
                                (daemon.Status() ? daemon.Status()->Describe() : std::string("?")) +
                                ")");
    return false;
}

bool WaitSubscribed(Process& daemon, int topics, milliseconds timeout) {
    if (daemon.WaitForOutputLine(kSubscribed, timeout, topics))
        return true;
    return Failed(daemon, std::to_string(daemon.CountOutput(kSubscribed)) + " of " +
                              std::to_string(topics) + " \"" + kSubscribed + "\" lines");
}

bool WaitProbeAnswered(Process& daemon, MqttCapture* prober, milliseconds timeout) {
    if (prober == nullptr)
        return Failed(daemon, "its readiness shows only in answer to a probe: give a prober");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const int before = daemon.CountOutput(kPellmarProbeSeen);
    while (std::chrono::steady_clock::now() < deadline && daemon.Running()) {
        if (!prober->Publish(topic::kReadRequest, kPellmarProbe, 1))
            return Failed(daemon, "the probe could not be published");
        if (daemon.WaitForOutputLine(kPellmarProbeSeen, milliseconds(250), before + 1))
            return true;
    }
    return Failed(daemon, std::string("no \"") + kPellmarProbeSeen + "\" for the probe");
}

bool WaitBrokerAcks(Process& daemon, const ReadyWitness& witness, milliseconds timeout) {
    if (witness.local == nullptr)
        return Failed(daemon, "its acknowledgements show only in the local broker's log");
    auto local_acks = [&] { return CountOccurrences(witness.local->Log(), kSubAckToAuto); };
    auto external_acks = [&] {
        return witness.external ? witness.external->CountLog(kSubAckToAuto) : 0;
    };
    const bool ready = WaitUntil(
        [&] {
            return !daemon.Running() ||
                   (local_acks() >= kOstrelLocalTopics &&
                    (witness.external == nullptr || external_acks() >= kOstrelExternalTopics));
        },
        timeout);
    if (ready && daemon.Running())
        return true;
    return Failed(daemon, std::to_string(local_acks()) + " of " +
                              std::to_string(kOstrelLocalTopics) + " local and " +
                              std::to_string(external_acks()) + " of " +
                              std::to_string(witness.external ? kOstrelExternalTopics : 0) +
                              " external acknowledged subscriptions");
}

}  // namespace

bool WaitReady(Process& daemon, const ReadyWitness& witness, milliseconds timeout) {
    const std::string& name = daemon.Name();
    for (const SubscribedCount& s : kSubscribedCounts) {
        if (name == s.program)
            return WaitSubscribed(daemon, s.topics, timeout);
    }
    if (name == "Pellmar")
        return WaitProbeAnswered(daemon, witness.prober, timeout);
    if (name == "Ostrel")
        return WaitBrokerAcks(daemon, witness, timeout);
    ADD_FAILURE() << "no sign of readiness is known for " << (name.empty() ? "?" : name)
                  << " (is it started?)";
    return false;
}

}  // namespace gwtest
