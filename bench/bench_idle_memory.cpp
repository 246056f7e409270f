// Idle memory of the daemons: the anonymous resident memory (RssAnon of
// /proc/<pid>/status: heap, stacks and tables, not the shared libraries'
// code) of each daemon once it is up and idle, against a bare libmosquitto
// client (bare_mosquitto_client, linked with libmosquitto alone) that connects
// to the same broker, subscribes one topic and waits.
// Smaller is better; the target is at most 2x the bare client.
//
// Usage: bench_idle_memory
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gwtest.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

// RssAnon of a process in kB; -1 when it cannot be read.
long AnonKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atol(line.c_str() + 8);
    }
    return -1;
}

// Waits until the daemon is up, then a little longer so that what start-up
// allocates and frees has settled, and reads its anonymous memory.
long IdleKb(Process& p, const ReadyWitness& witness) {
    if (!WaitReady(p, witness))
        return -1;
    std::this_thread::sleep_for(1s);
    return AnonKb(p.Pid());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);  // gtest assertions of the support library

    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    // The reference client is built beside this benchmark.
    std::string bare_client = self;
    bare_client = bare_client.substr(0, bare_client.rfind('/') + 1) + "bare_mosquitto_client";

    TempRoot root;
    Broker broker;
    if (root.Dir().empty() || !broker.Start()) {
        std::fprintf(stderr, "bench_idle_memory: no root tree or broker\n");
        return 1;
    }
    MqttCapture prober;
    if (!prober.Connect())
        return 1;
    const ReadyWitness witness{&prober, &broker, nullptr};

    Process bare;
    if (!bare.Start(bare_client) || !bare.WaitForOutputLine("Subscribed (mid: 1)", 10s)) {
        std::fprintf(stderr, "bench_idle_memory: the bare client did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(1s);
    const long bare_kb = AnonKb(bare.Pid());
    Process bare_curl;
    long bare_curl_kb = -1;
    if (bare_curl.Start(bare_client.substr(0, bare_client.rfind('/') + 1) +
                        "bare_mosquitto_curl_client") &&
        bare_curl.WaitForOutputLine("Subscribed (mid: 1)", 10s)) {
        std::this_thread::sleep_for(1s);
        bare_curl_kb = AnonKb(bare_curl.Pid());
    }
    bare_curl.Stop();

    struct Row {
        const char* program;
        long kb;
    };
    std::vector<Row> rows;
    for (const char* program : {"Corvane", "Pellmar", "Quenby", "Dunmere", "Swandel"}) {
        Process p;
        if (!p.Start(program)) {
            rows.push_back({program, -1});
            continue;
        }
        rows.push_back({program, IdleKb(p, witness)});
        p.Stop();
    }
    bare.Stop();

    std::printf("Idle anonymous resident memory (RssAnon) after start-up; smaller is better,\n");
    std::printf("target at most 2x the bare libmosquitto client (connect, one subscription):\n");
    std::printf("  %-24s %8s %8s\n", "program", "kB", "ratio");
    std::printf("  %-24s %8ld %8s\n", "bare libmosquitto", bare_kb, "1.00");
    std::printf("  %-24s %8ld %8.2f  (what libcurl and its TLS library add)\n",
                "bare + libcurl set up", bare_curl_kb,
                bare_kb > 0 ? static_cast<double>(bare_curl_kb) / bare_kb : 0.0);
    for (const Row& r : rows) {
        if (r.kb < 0) {
            std::printf("  %-24s %8s %8s\n", r.program, "n/a", "-");
            continue;
        }
        std::printf("  %-24s %8ld %8.2f%s\n", r.program, r.kb,
                    bare_kb > 0 ? static_cast<double>(r.kb) / bare_kb : 0.0,
                    bare_kb > 0 && r.kb > 2 * bare_kb ? "  above 2x" : "");
    }
    std::printf(
        "  The HTTP forwarder links libcurl and sets it up at start: its floor is the\n"
        "  'bare + libcurl set up' row, not the bare client.\n");
    return 0;
}
