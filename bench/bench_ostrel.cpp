// Records per second that Ostrel delivers to the server's TLS broker, against
// a bare libmosquitto publisher of the same documents with the same QoS, in
// the same run.
//
// Ostrel is fed as the record collector feeds it: one row at a time, the next
// only after the acknowledgement of the previous one. Its figure therefore
// includes everything a row costs on the gateway (relay, document, TLS
// publish with the broker's confirmation, acknowledgement, log lines with
// their logrotate runs). The baseline publishes the same documents over TLS
// with the same QoS and waits for each confirmation, which is the floor set
// by the broker and the TLS link.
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

#include "tests/support/gwtest.h"
#include "tests/support/tls_broker.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

constexpr int kQos = 1;
constexpr const char* kPassword = "bench-secret";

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

    double Run(const std::string& ca, const std::vector<std::string>& docs) {
        struct mosquitto* m = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m, OnConnect);
        mosquitto_publish_callback_set(m, OnPublish);
        mosquitto_username_pw_set(m, "gateway", kPassword);
        mosquitto_tls_set(m, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (mosquitto_connect(m, "localhost", 8883, 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(m) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "bare publisher: cannot connect\n");
            mosquitto_destroy(m);
            return 0;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait_for(lock, 10s, [&] { return connected; });
        }
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& doc : docs) {
            int mid = 0;
            mosquitto_publish(m, &mid, "Gateway/K736/Temperature", static_cast<int>(doc.size()),
                              doc.data(), kQos, false);
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait_for(lock, 5s, [&] {
                for (int d : done)
                    if (d == mid)
                        return true;
                return false;
            });
            done.clear();
        }
        const double s = Seconds(start);
        mosquitto_disconnect(m);
        mosquitto_loop_stop(m, false);
        mosquitto_destroy(m);
        return static_cast<double>(docs.size()) / s;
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

    BarePublisher bare;
    const double bare_rate = bare.Run(certs.ca_cert, docs);

    std::printf("rows: %d, acknowledged 255: %d, received by the TLS broker: %zu\n", rows,
                delivered, received);
    std::printf("Ostrel (relay + TLS QoS %d + ack + log): %.1f records/s\n", kQos, ostrel_rate);
    std::printf("bare libmosquitto TLS publisher (QoS %d): %.1f records/s\n", kQos, bare_rate);
    std::printf("ratio Ostrel / bare publisher: %.3f\n",
                bare_rate > 0 ? ostrel_rate / bare_rate : 0.0);
    return delivered == rows && received == static_cast<size_t>(rows) ? 0 : 1;
}
