// Pellmar's poll cycle of 10 meters x 3 blocks x 40 holding registers over
// Modbus TCP on loopback, against a bare poller taking the same road in the
// same run.
//
// The Pellmar cycle runs from publishing an AppDataMultiReq to receiving the
// tenth meter data record; a multi request has no configured pause between
// meters, so the figure holds everything a cycle costs the daemon (the
// request through the broker, one connection per block as the poller opens
// it, the record, the publish and its two log lines, each followed by a
// logrotate run).
//
// The reference (like with like): a bare libmosquitto client subscribed at
// the poller's QoS 2 that, for each request, makes the same 30 block reads
// with a new libmodbus connection per block and publishes the record Pellmar
// made for each meter at QoS 2; it is timed from the request's publish to the
// tenth record, as Pellmar is. The bare libmodbus loop alone (the same reads,
// no broker) is printed too.
//
// Usage: bench_pellmar [cycles]   (default 21; the median cycle is reported)
#include <modbus.h>
#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bench_kit.h"
#include "tests/integration/pellmar_rig.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

constexpr int kMeters = 10;
constexpr int kBlocks = 3;
constexpr int kRegisters = 40;
constexpr int kPort = 1502;
constexpr int kPollerQos = 2;  // the poller's SubscribeQOS and PublishQOS
constexpr const char* kBareReqTopic = "bench/pellmar/request";
constexpr const char* kBareRecordTopic = "bench/pellmar/record";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One cycle of bare reads; false when a read failed.
bool BareCycle() {
    uint16_t regs[kRegisters];
    for (int m = 0; m < kMeters; ++m) {
        for (int b = 0; b < kBlocks; ++b) {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", kPort);
            if (ctx == nullptr)
                return false;
            modbus_set_slave(ctx, m + 1);
            modbus_set_response_timeout(ctx, 1, 0);
            bool ok = modbus_connect(ctx) == 0 &&
                      modbus_read_registers(ctx, b * kRegisters, kRegisters, regs) == kRegisters;
            modbus_close(ctx);
            modbus_free(ctx);
            if (!ok)
                return false;
        }
    }
    return true;
}

// The bare poller: request in (QoS 2), the meters' block reads with a new
// connection per block, one record per meter out (QoS 2).
struct BarePoller {
    std::vector<std::string> records;  // Pellmar's record of each meter
    std::atomic<bool> subscribed{false};

    static void OnConnect(struct mosquitto* mosq, void*, int rc) {
        if (rc == 0)
            mosquitto_subscribe(mosq, nullptr, kBareReqTopic, kPollerQos);
    }
    static void OnSubscribe(struct mosquitto*, void* self, int, int, const int*) {
        static_cast<BarePoller*>(self)->subscribed = true;
    }
    static void OnMessage(struct mosquitto* mosq, void* self, const struct mosquitto_message*) {
        auto* p = static_cast<BarePoller*>(self);
        uint16_t regs[kRegisters];
        for (int m = 0; m < kMeters; ++m) {
            bool ok = true;
            for (int b = 0; b < kBlocks && ok; ++b) {
                modbus_t* ctx = modbus_new_tcp("127.0.0.1", kPort);
                if (ctx == nullptr) {
                    ok = false;
                    break;
                }
                modbus_set_slave(ctx, m + 1);
                modbus_set_response_timeout(ctx, 1, 0);
                ok = modbus_connect(ctx) == 0 &&
                     modbus_read_registers(ctx, b * kRegisters, kRegisters, regs) == kRegisters;
                modbus_close(ctx);
                modbus_free(ctx);
            }
            const std::string record = ok ? p->records[m] : std::string("failed");
            mosquitto_publish(mosq, nullptr, kBareRecordTopic, static_cast<int>(record.size()),
                              record.data(), kPollerQos, false);
        }
    }
};
}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    TempRoot root;
    Broker broker;
    if (root.Dir().empty() || !broker.Start()) {
        std::fprintf(stderr, "bench_pellmar: no root tree or broker\n");
        return 1;
    }
    ModbusTcpSim meter;
    if (!meter.Start(kPort))
        return 1;
    std::vector<uint16_t> values(kBlocks * kRegisters);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(0x1000 + i);
    meter.Device().SetHolding(0, values);

    std::vector<pellmar_it::TestMeter> meters;
    for (int m = 0; m < kMeters; ++m) {
        pellmar_it::TestMeter t;
        t.comm_type = 2;
        t.slave = m + 1;
        t.meter_id = m + 1;
        t.port = kPort;
        for (int b = 0; b < kBlocks; ++b)
            t.blocks.push_back({40001 + b * kRegisters, kRegisters, 3});
        meters.push_back(t);
    }
    const std::string dir = pellmar_it::kConfigDir;
    root.Write(dir + "RS485DeviceConfig.cfg", pellmar_it::DeviceFile(1, meters, 1));
    root.Write(dir + "RS485DeviceConfig2.cfg", pellmar_it::DeviceFile(2, {}, 1));
    const std::string sources = "/root/SourceAppComponent/etc/Config/DataSourcesConfig.cfg";
    if (!root.Exists(sources))
        root.Write(sources, "EMeterRS485Line1DataSourceEnable = 1;\n");
    root.SetConfigValue(sources, "EMeterRS485Line1DataSourcePerPublishInterval", "3600", true);

    MqttCapture cap;
    if (!cap.Connect() || !cap.Subscribe(pellmar_it::kType0Topic, 0))
        return 1;
    Process pellmar;
    if (!pellmar.Start("Pellmar") ||
        !pellmar.WaitForOutputLine("Success: mosquitto_client_connect", 30s)) {
        std::fprintf(stderr, "bench_pellmar: Pellmar did not start\n");
        return 1;
    }
    bool subscribed = false;
    for (int i = 0; i < 50 && !subscribed; ++i) {
        cap.Publish(pellmar_it::kReadReqTopic, "<,12,0,1,9999,>", 1);
        subscribed = pellmar.WaitForOutputLine("EnergyMeterDataRequest received", 200ms);
    }

    if (!cap.Subscribe(kBareRecordTopic, 0))
        return 1;
    mosquitto_lib_init();
    BarePoller poller;
    struct mosquitto* mosq = mosquitto_new(nullptr, true, &poller);
    mosquitto_connect_callback_set(mosq, BarePoller::OnConnect);
    mosquitto_subscribe_callback_set(mosq, BarePoller::OnSubscribe);
    mosquitto_message_callback_set(mosq, BarePoller::OnMessage);
    if (mosquitto_connect(mosq, "127.0.0.1", 1883, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "bench_pellmar: bare poller did not start\n");
        return 1;
    }
    for (int i = 0; i < 500 && !poller.subscribed; ++i)
        std::this_thread::sleep_for(10ms);
    if (!poller.subscribed)
        return 1;

    std::vector<double> daemon_times;
    std::vector<double> bare_times;
    std::vector<double> relay_times;
    for (int c = 0; c < cycles; ++c) {
        cap.Clear();
        const auto start = std::chrono::steady_clock::now();
        cap.Publish(pellmar_it::kMultiReqTopic, "<,12," + std::to_string(c + 1) + ",1,>", 1);
        if (!cap.WaitForCount(pellmar_it::kType0Topic, kMeters, 60s)) {
            std::fprintf(stderr, "bench_pellmar: cycle %d incomplete\n", c + 1);
            return 1;
        }
        daemon_times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const MqttMessage& m : cap.Messages(pellmar_it::kType0Topic)) {
            if (m.payload.find("\"255\"") == std::string::npos) {
                std::fprintf(stderr, "bench_pellmar: a meter was not read: %s\n",
                             m.payload.c_str());
                return 1;
            }
        }
        if (poller.records.empty()) {
            for (const MqttMessage& m : cap.Messages(pellmar_it::kType0Topic))
                poller.records.push_back(m.payload);
        }
        cap.Clear();
        const auto relay_start = std::chrono::steady_clock::now();
        cap.Publish(kBareReqTopic, "<,12," + std::to_string(c + 1) + ",1,>", 1);
        if (!cap.WaitForCount(kBareRecordTopic, kMeters, 60s)) {
            std::fprintf(stderr, "bench_pellmar: bare poller cycle %d incomplete\n", c + 1);
            return 1;
        }
        relay_times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - relay_start).count());
        for (const MqttMessage& m : cap.Messages(kBareRecordTopic)) {
            if (m.payload == "failed") {
                std::fprintf(stderr, "bench_pellmar: bare poller read failed\n");
                return 1;
            }
        }
        const auto bare_start = std::chrono::steady_clock::now();
        if (!BareCycle()) {
            std::fprintf(stderr, "bench_pellmar: bare read failed\n");
            return 1;
        }
        bare_times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - bare_start).count());
    }
    pellmar.Stop();
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
    mosquitto_lib_cleanup();
    const double daemon = Median(daemon_times);
    const double relay = Median(relay_times);
    const double bare = Median(bare_times);
    std::printf(
        "Pellmar poll cycle, %d meters x %d blocks x %d registers over Modbus TCP (median of "
        "%d):\n",
        kMeters, kBlocks, kRegisters, cycles);
    std::printf("  Pellmar            %.1f ms per cycle (request publish to tenth record)\n",
                daemon * 1000.0);
    std::printf(
        "  bare poller        %.1f ms per cycle (QoS %d request in through the broker, the same "
        "30 block reads with a new libmodbus connection per block, one QoS %d record per meter "
        "out; request publish to tenth record)\n",
        relay * 1000.0, kPollerQos, kPollerQos);
    std::printf("  bare libmodbus     %.1f ms per cycle (the 30 block reads alone, no broker)\n",
                bare * 1000.0);
    std::printf("  ratio Pellmar / bare libmodbus = %.2f\n", daemon / bare);
    std::printf("  ratio Pellmar / bare poller = %.2f (target at most 1.1)\n", daemon / relay);
    gwbench::PrintResult({"Pellmar poll cycle, 10 meters x 3 blocks (median)", daemon * 1000.0,
                          "ms", "bare libmosquitto+libmodbus poller", relay * 1000.0, "lower",
                          "<= 1.1"});
    gwbench::PrintResult({"Pellmar poll cycle, 10 meters x 3 blocks (median)", daemon * 1000.0,
                          "ms", "bare libmodbus reads alone", bare * 1000.0, "lower", "-"});
    return 0;
}
