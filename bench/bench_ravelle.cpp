// Ravelle's command-to-response latency through the broker, against one
// broker round trip measured in the same run.
//
// One command is a READIO: published by the test client, handled by the
// command processor (parse, the IORequest published, the CommandResponse
// published, then the command log row, which the next command may wait
// for), and its CommandResponse received back by the test client. The
// baseline is the same client publishing a message on a topic it subscribes
// to and receiving it back: one trip through the broker each way, the floor
// of any command's answer.
//
// Usage: bench_ravelle [commands]   (default 50; the median latency is reported)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/integration/ravelle_rig.h"

using namespace gwtest;
using namespace std::chrono_literals;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds from publishing `payload` on `topic` to the next message on `reply`.
double Trip(MqttCapture& cap, const std::string& topic, const std::string& payload,
            const std::string& reply, bool* ok) {
    const auto start = std::chrono::steady_clock::now();
    *ok = cap.Publish(topic, payload, 1) && cap.WaitFor(reply, 30s).has_value();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int commands = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    TempRoot root;
    Broker broker;
    if (root.Dir().empty() || !broker.Start() || !root.MakeDirs(board::kDiskDir)) {
        std::fprintf(stderr, "bench_ravelle: no root tree or broker\n");
        return 1;
    }
    MqttCapture cap;
    const std::string echo = "bench/echo";
    if (!cap.Connect() || !cap.Subscribe(ravelle::kEreqResponse, 1) || !cap.Subscribe(echo, 1)) {
        std::fprintf(stderr, "bench_ravelle: no test client\n");
        return 1;
    }
    Process daemon;
    ravelle::StartRavelle(daemon, broker);
    if (!daemon.Running()) {
        std::fprintf(stderr, "bench_ravelle: Ravelle did not start\n");
        return 1;
    }

    std::vector<double> command_times;
    std::vector<double> trip_times;
    for (int i = 0; i < commands; ++i) {
        bool ok = false;
        command_times.push_back(Trip(cap, ravelle::kEreqCommand,
                                     "<," + std::to_string(i + 1) + ",READIO-1-1,>",
                                     ravelle::kEreqResponse, &ok));
        if (!ok) {
            std::fprintf(stderr, "bench_ravelle: command %d not answered\n", i + 1);
            return 1;
        }
        trip_times.push_back(Trip(cap, echo, "probe", echo, &ok));
        if (!ok) {
            std::fprintf(stderr, "bench_ravelle: probe %d not back\n", i + 1);
            return 1;
        }
    }
    daemon.Stop();
    const double command = Median(command_times);
    const double trip = Median(trip_times);
    std::printf("bench_ravelle: %d commands\n", commands);
    std::printf("  command to response (median): %.3f ms\n", command * 1000.0);
    std::printf("  broker round trip (median):   %.3f ms\n", trip * 1000.0);
    std::printf("  ratio command / round trip:   %.2f\n", command / trip);
    return 0;
}
