// Records per second that Ostrel delivers to the server's TLS broker, against
// a bare relay taking the same road in the same run.
//
// Ostrel is fed as the record collector feeds it: one row at a time, the next
// only after the acknowledgement of the previous one. Its figure therefore
// includes everything a row costs on the gateway (relay, document, TLS
// publish with the broker's confirmation, acknowledgement, log lines with
// their logrotate runs).
//
// The reference (like with like): a bare libmosquitto client subscribed to
// the local broker at Ostrel's QoS 2 that, for each DbPacket, publishes the
// document Ostrel sent for it to the TLS broker at the packet's QoS, waits for
// the confirmation and publishes an acknowledgement at the packet's QoS on the
// local broker; the feeder waits for each acknowledgement before the next
// row. The bare TLS publisher alone (the same documents, each confirmation
// waited for, no local broker) is printed too.
//
// Usage: bench_ostrel [rows]   (default 100)
#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_kit.h"
#include "tests/support/gwtest.h"
#include "tests/support/tls_broker.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

constexpr int kQos = 1;
constexpr int kLocalSubQos = 2;  // Ostrel's internal sub_qos
constexpr const char* kPassword = "bench-secret";
constexpr const char* kBarePacketTopic = "bench/ostrel/packet";
constexpr const char* kBareAckTopic = "bench/ostrel/ack";

std::string Row(int n) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "<,S1,2026-12-17 10:%02d:%02d,%d,%d,1.0,21.50--5.25,0,>",
                  (n / 60) % 60, n % 60, n + 1, n);
    return buf;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare publisher: one TLS client publishing and waiting for each PUBACK.
struct BarePublisher {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> done;
    bool connected = false;

    static void OnConnect(struct mosquitto*, void* self, int rc) {
        auto* p = static_cast<BarePublisher*>(self);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->connected = rc == 0;
        p->cond.notify_all();
    }
    static void OnPublish(struct mosquitto*, void* self, int mid) {
        auto* p = static_cast<BarePublisher*>(self);
        std::lock_guard<std::mutex> lock(p->mutex);
        p->done.push_back(mid);
        p->cond.notify_all();
    }

    struct mosquitto* m = nullptr;

    bool Connect(const std::string& ca) {
        m = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m, OnConnect);
        mosquitto_publish_callback_set(m, OnPublish);
        mosquitto_username_pw_set(m, "gateway", kPassword);
        mosquitto_tls_set(m, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (mosquitto_connect(m, "localhost", 8883, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(m) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "bare publisher: cannot connect\n");
            mosquitto_destroy(m);
            m = nullptr;
            return false;
        }
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, 10s, [&] { return connected; });
    }
    void Close() {
        if (m == nullptr)
            return;
        mosquitto_disconnect(m);
        mosquitto_loop_stop(m, false);
        mosquitto_destroy(m);
        m = nullptr;
    }
    // Publishes and waits for the broker's confirmation; false at the bound.
    bool PublishConfirmed(const std::string& doc, int qos) {
        int mid = 0;
        if (mosquitto_publish(m, &mid, "Gateway/K736/Temperature", static_cast<int>(doc.size()),
                              doc.data(), qos, false) != MOSQ_ERR_SUCCESS)
            return false;
        std::unique_lock<std::mutex> lock(mutex);
        const bool ok = cond.wait_for(lock, 5s, [&] {
            for (int d : done)
                if (d == mid)
                    return true;
            return false;
        });
        done.clear();
        return ok;
    }

    double Run(const std::string& ca, const std::vector<std::string>& docs) {
        if (!Connect(ca))
            return 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& doc : docs)
            PublishConfirmed(doc, kQos);
        const double s = Seconds(start);
        Close();
        return static_cast<double>(docs.size()) / s;
    }
};

// The bare relay: DbPacket in from the local broker (QoS 2 subscription), the
// document out to the TLS broker with its confirmation waited for, the
// acknowledgement out on the local broker, both at the packet's QoS.
struct BareRelay {
    BarePublisher external;
    const std::vector<std::string>* documents = nullptr;
    size_t next = 0;
    std::mutex mutex;
    std::condition_variable cond;
    bool subscribed = false;

    static void OnConnect(struct mosquitto* mosq, void*, int rc) {
        if (rc == 0)
            mosquitto_subscribe(mosq, nullptr, kBarePacketTopic, kLocalSubQos);
    }
    static void OnSubscribe(struct mosquitto*, void* self, int, int, const int*) {
        auto* r = static_cast<BareRelay*>(self);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->subscribed = true;
        r->cond.notify_all();
    }
    static void OnMessage(struct mosquitto* mosq, void* self, const struct mosquitto_message* msg) {
        auto* r = static_cast<BareRelay*>(self);
        const std::string& doc = (*r->documents)[r->next++ % r->documents->size()];
        const bool sent = r->external.PublishConfirmed(doc, msg->qos);
        const std::string ack = "<,2026-12-17 10:00:00," + std::to_string(r->next) +
                                (sent ? ",255,2026-12-17 10:00:01,>" : ",0,2026-12-17 10:00:01,>");
        mosquitto_publish(mosq, nullptr, kBareAckTopic, static_cast<int>(ack.size()), ack.data(),
                          msg->qos, false);
    }

    // Records per second, fed one at a time by `collector`; delivered counts
    // the acknowledgements of 255.
    double Run(const std::string& ca, const std::vector<std::string>& rows,
               const std::vector<std::string>& docs, MqttCapture& collector, int* delivered) {
        documents = &docs;
        *delivered = 0;
        if (!external.Connect(ca) || !collector.Subscribe(kBareAckTopic, kQos))
            return 0;
        struct mosquitto* local = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(local, OnConnect);
        mosquitto_subscribe_callback_set(local, OnSubscribe);
        mosquitto_message_callback_set(local, OnMessage);
        if (mosquitto_connect(local, "127.0.0.1", 1883, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(local) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "bare relay: cannot connect\n");
            mosquitto_destroy(local);
            external.Close();
            return 0;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait_for(lock, 10s, [&] { return subscribed; });
        }
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& row : rows) {
            collector.Publish(kBarePacketTopic, row, kQos);
            auto ack = collector.WaitFor(kBareAckTopic, 10s);
            if (!ack)
                break;
            if (ack->payload.find(",255,") != std::string::npos)
                ++*delivered;
        }
        const double s = Seconds(start);
        mosquitto_disconnect(local);
        mosquitto_loop_stop(local, false);
        mosquitto_destroy(local);
        external.Close();
        return static_cast<double>(rows.size()) / s;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100;
    mosquitto_lib_init();
    setenv("TZ", "UTC", 1);

    TempRoot root;
    TlsCertificates certs;
    if (root.Dir().empty() ||
        !MakeTestCertificates(root.Path("/root/OstrelAppComponent/etc/Certs"), &certs))
        return 1;
    root.Write("/tmp/networkstatus", "1\n");
    root.SetConfigValue("/root/OstrelAppComponent/etc/Config/externalBrokerConfig.cfg", "password",
                        std::string("\"") + kPassword + "\"");
    root.Write("/root/FixedPacketAppComponent/etc/Config/FixedPacketConfig.cfg",
               "EnableJSON = 0;\nEnableNewLineCharacter = 0;\nEnableMQTTCommand = 0;\n"
               "MultiblockEnable = 0;\n");

    Broker local;
    if (!local.Start())
        return 1;
    TlsBroker::Options o;
    o.users = {{"gateway", kPassword}};
    TlsBroker external(certs, o);
    if (!external.Start())
        return 1;
    MqttCapture collector("127.0.0.1", 1883);
    MqttCapture server("127.0.0.1", 1884);
    if (!collector.Connect() ||
        !collector.Subscribe("IOCard1/K736/C/TemperatureSendStatus", kQos) || !server.Connect() ||
        !server.Subscribe("Gateway/#", kQos))
        return 1;

    Process ostrel;
    if (!ostrel.Start("Ostrel", {"OstrelApp"}) ||
        !WaitUntil([&] { return external.CountLog("Sending SUBACK to auto-") >= 1; }, 20s) ||
        !ostrel.WaitForOutputLine("Subscribing mosq1_local_cfg.sub_topic[6]", 20s)) {
        std::fprintf(stderr, "Ostrel did not start\n");
        return 1;
    }
    WaitUntil([&] { return local.Log().find("Sending SUBACK to auto-") != std::string::npos; }, 5s);

    std::vector<std::string> docs;
    for (int n = 0; n < rows; ++n)
        docs.push_back(Row(n));

    // Ostrel, paced by its acknowledgements as the collector paces it.
    int delivered = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& row : docs) {
        collector.Publish("IOCard1/K736/C/TemperatureDbPacket", row, kQos);
        auto ack = collector.WaitFor("IOCard1/K736/C/TemperatureSendStatus", 10s);
        if (!ack)
            break;
        if (ack->payload.find(",255,") != std::string::npos)
            ++delivered;
    }
    const double ostrel_s = Seconds(start);
    server.WaitForCount("Gateway/K736/Temperature", static_cast<size_t>(delivered), 10s);
    const size_t received = server.Count("Gateway/K736/Temperature");
    const double ostrel_rate = delivered / ostrel_s;
    ostrel.Stop();

    // The documents Ostrel sent, for the references to send the same bytes.
    std::vector<std::string> sent;
    for (const MqttMessage& m : server.Messages("Gateway/K736/Temperature"))
        sent.push_back(m.payload);
    if (sent.empty())
        sent = docs;

    BareRelay relay;
    int relay_delivered = 0;
    const double relay_rate = relay.Run(certs.ca_cert, docs, sent, collector, &relay_delivered);
    BarePublisher bare;
    const double bare_rate = bare.Run(certs.ca_cert, sent);

    std::printf("rows: %d, acknowledged 255: %d, received by the TLS broker: %zu\n", rows,
                delivered, received);
    std::printf("Ostrel (relay + TLS QoS %d + ack + log): %.1f records/s\n", kQos, ostrel_rate);
    std::printf(
        "bare libmosquitto TLS publisher alone (QoS %d, each confirmation waited for): "
        "%.1f records/s\n",
        kQos, bare_rate);
    std::printf("ratio Ostrel / bare publisher alone: %.3f\n",
                bare_rate > 0 ? ostrel_rate / bare_rate : 0.0);
    std::printf(
        "bare relay (DbPacket in from the local broker at QoS %d subscription, TLS publish at the "
        "packet's QoS %d waiting for its confirmation, acknowledgement out on the local broker, "
        "one "
        "record in flight): %.1f records/s, acknowledged 255: %d\n",
        kLocalSubQos, kQos, relay_rate, relay_delivered);
    std::printf("ratio Ostrel / bare relay = %.3f (target at least 0.8)\n",
                relay_rate > 0 ? ostrel_rate / relay_rate : 0.0);
    gwbench::PrintResult({"Ostrel records published over TLS", ostrel_rate, "records/s",
                          "bare libmosquitto TLS relay", relay_rate, "higher", ">= 0.8"});
    gwbench::PrintResult({"Ostrel records published over TLS", ostrel_rate, "records/s",
                          "bare libmosquitto TLS publisher alone", bare_rate, "higher", "-"});
    return delivered == rows && received == static_cast<size_t>(rows) && relay_delivered == rows
               ? 0
               : 1;
}
