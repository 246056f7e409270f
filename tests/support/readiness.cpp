#include "tests/support/readiness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/board_paths.h"
#include "tests/support/broker.h"
#include "tests/support/mqtt_capture.h"
#include "tests/support/tls_broker.h"

namespace gwtest {
namespace {

// How a daemon shows that the broker acknowledged its subscriptions.
enum class Acks {
    kPrinted,    // one kSubscribed line each
    kBrokerLog,  // the local broker's kSubAckTo lines for its client id
    kProbe,      // the meter poller: only its answer to a probe
    kOstrel,     // the MQTT forwarder: its brokers' SUBACK lines
    kNone,       // it subscribes nothing
};

// Printed by the common MQTT client for each acknowledged subscription when
// its debug callbacks are on.
constexpr const char* kSubscribed = "Subscribed (mid:";
// Printed by the common MQTT client on each connect, before it subscribes
// the first N of its topics (an empty one is skipped with kSkippedTopic).
constexpr const char* kTopicCount = "topic_count : ";
constexpr const char* kSkippedTopic = "Skipping empty subscribe topic";
// Logged by a broker for each subscription it acknowledges; the client id
// follows.
constexpr const char* kSubAckTo = "Sending SUBACK to ";
// ... to a client with a library-made id (the MQTT forwarder's external
// client) and to the MQTT forwarder's local client, which keeps a persistent
// session under a fixed id.
constexpr const char* kSubAckToAuto = "Sending SUBACK to auto-";
constexpr const char* kSubAckToOstrelLocal = "Sending SUBACK to OstrelApp/";

// A pass of the digital and analog services' loop begins with this line. It
// is matched at the start of a line: the common time helper prints the same
// words after "Success: " long before any loop runs.
constexpr const char* kLoopPass = "\nCurrent System TimeStamp = ";

// Printed by the request scheduler for each request it publishes.
constexpr const char* kFirstRequest = "######## cfg->topic = <";
// Printed by the services on the common start-up kit once the pause that
// follows their connect has ended (its spelling is the daemons' own).
constexpr const char* kSettled = "Sucesss: Mosquitto_Initialization";

struct Sign {
    const char* program;
    Acks acks;
    // kPrinted: the subscriptions of the shipped configuration.
    int topics;
    // kBrokerLog: the start of the daemon's client id, "<base>/<pid>-<host>".
    const char* client_id_base;
    // Printed once the daemon's own loop has begun; nullptr: it has none to
    // wait for.
    const char* running;
};

// Every daemon's sign, in one table.
constexpr Sign kSigns[] = {
    {"Corvane", Acks::kPrinted, 18, nullptr, nullptr},  // 20 slots, 18 and 19 are empty
    {"Quenby", Acks::kPrinted, 7, nullptr, nullptr},
    {"Dunmere", Acks::kPrinted, 3, nullptr, nullptr},
    {"example_daemon", Acks::kPrinted, 1, nullptr, nullptr},
    {"Pellmar", Acks::kProbe, 0, nullptr, nullptr},
    {"Ostrel", Acks::kOstrel, 0, nullptr, nullptr},
    {"Kestwin", Acks::kBrokerLog, 0, "MosqDorrin", kLoopPass},
    {"Tamsel", Acks::kBrokerLog, 0, "Tamsel", kLoopPass},
    {"Ravelle", Acks::kPrinted, 2, nullptr, "Before Handler RavelleDBData.ui16_RecordNumber"},
    {"Lorrick", Acks::kBrokerLog, 0, "Pellmar1", nullptr},  // its worker runs before it connects
    {"Swandel", Acks::kNone, 0, nullptr, "Periodically calling time = "},
    // The request scheduler carries the collector's client id; its clock
    // runs from the start-up sweep, whose first request it prints.
    {"Vendrik", Acks::kBrokerLog, 0, "mosqCorvane", kFirstRequest},
    // The temperature service and the rule engine work on the network
    // thread; they take requests once the start-up pause after the connect
    // has ended.
    {"Ovesta", Acks::kBrokerLog, 0, "MosqDorrin", kSettled},
    {"Wendle", Acks::kBrokerLog, 0, "MosqDorrin", kSettled},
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

// The subscriptions the daemon announced on its first connect; -1 before it
// announced them.
int AnnouncedTopics(const Process& daemon) {
    const std::string out = daemon.Stdout();
    const size_t at = out.find(kTopicCount);
    if (at == std::string::npos || out.find('\n', at) == std::string::npos)
        return -1;
    const int announced = std::atoi(out.c_str() + at + std::strlen(kTopicCount));
    return announced - CountOccurrences(out, kSkippedTopic);
}

bool WaitClientAcks(Process& daemon, const char* client_id_base, const ReadyWitness& witness,
                    milliseconds timeout) {
    if (witness.local == nullptr)
        return Failed(daemon,
                      "its acknowledgements show only in the broker's log: give the broker");
    // The process id makes the id this daemon's alone, also after a restart.
    const std::string acked =
        std::string(kSubAckTo) + client_id_base + "/" + std::to_string(daemon.Pid()) + "-";
    int topics = -1;
    int acks = 0;
    WaitUntil(
        [&] {
            topics = AnnouncedTopics(daemon);
            acks = CountOccurrences(witness.local->Log(), acked);
            return !daemon.Running() || (topics >= 0 && acks >= topics);
        },
        timeout);
    if (daemon.Running() && topics >= 0 && acks >= topics)
        return true;
    if (topics < 0)
        return Failed(daemon, std::string("no \"") + kTopicCount + "\" line");
    return Failed(daemon, std::to_string(acks) + " of " + std::to_string(topics) + " \"" + acked +
                              "\" lines in the broker's log");
}

bool WaitOstrelAcks(Process& daemon, const ReadyWitness& witness, milliseconds timeout) {
    if (witness.local == nullptr)
        return Failed(daemon, "its acknowledgements show only in the local broker's log");
    auto local_acks = [&] { return CountOccurrences(witness.local->Log(), kSubAckToOstrelLocal); };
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

bool WaitAcks(Process& daemon, const Sign& sign, const ReadyWitness& witness,
              milliseconds timeout) {
    switch (sign.acks) {
        case Acks::kPrinted:
            return WaitSubscribed(daemon, sign.topics, timeout);
        case Acks::kBrokerLog:
            return WaitClientAcks(daemon, sign.client_id_base, witness, timeout);
        case Acks::kProbe:
            return WaitProbeAnswered(daemon, witness.prober, timeout);
        case Acks::kOstrel:
            return WaitOstrelAcks(daemon, witness, timeout);
        case Acks::kNone:
            return true;
    }
    return false;
}

}  // namespace

bool WaitReady(Process& daemon, const ReadyWitness& witness, milliseconds timeout) {
    const std::string& name = daemon.Name();
    for (const Sign& sign : kSigns) {
        if (name != sign.program)
            continue;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (!WaitAcks(daemon, sign, witness, timeout))
            return false;
        if (sign.running == nullptr)
            return true;
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (daemon.WaitForOutputLine(sign.running, std::max(left, milliseconds(0))))
            return true;
        return Failed(daemon, std::string("its loop has not begun (no \"") +
                                  (sign.running[0] == '\n' ? sign.running + 1 : sign.running) +
                                  "\" line)");
    }
    ADD_FAILURE() << "no sign of readiness is known for " << (name.empty() ? "?" : name)
                  << " (is it started?)";
    return false;
}

}  // namespace gwtest
