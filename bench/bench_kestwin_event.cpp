// The digital I/O service's (Kestwin) event latency: from a digital input's
// GPIO value changing (the value file of the root tree's GPIO tree written)
// to its DIEvent arriving at a subscriber of the local broker, against the
// configured loop interval plus one broker hop (a message from one client to
// another through the same broker), measured in the same run, hop by hop
// between the changes.
//
// The service reads its inputs at the start of a pass, sleeps the interval,
// then looks for changes and publishes: a change waits for the next read (up
// to a pass) and then for the sleep, so its event comes between one and two
// intervals (plus the hop) after it; a median near 1.5 times the reference is
// what the loop gives. The changes are made at random moments of the pass
// (uniform over one interval) so that they do not keep step with the loop.
//
// Usage: bench_kestwin_event [changes]   (default 60: input 1 to its alarm
// level and back, 30 times; the service's rig sets the interval, 100 ms)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "bench/bench_kit.h"
#include "tests/integration/kestwin_rig.h"

namespace {

int g_changes = 60;

using gwbench::Clock;

class KestwinEvent : public kestwin::KestwinRig {};

TEST_F(KestwinEvent, GpioChangeToDIEvent) {
    const int interval = std::atoi(
        root.GetConfigValue(kestwin::kGeneric, "InputReadProcessInterval").value_or("0").c_str());
    ASSERT_GT(interval, 0);
    gwbench::StampClient subscriber;
    ASSERT_TRUE(subscriber.Connect());
    ASSERT_TRUE(subscriber.Subscribe(kestwin::kDIOEvent, 1));
    gwbench::BrokerTimer broker_timer;
    ASSERT_TRUE(broker_timer.Start());
    Start(kestwin);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WholePassAfterNow());
    subscriber.Drop(kestwin::kDIOEvent);  // nothing has changed yet: nothing is dropped

    std::mt19937 random(18);
    std::uniform_int_distribution<int> phase(0, interval);
    std::vector<double> latencies;
    std::vector<double> hops;
    for (int i = 0; i < g_changes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        const bool alarm = i % 2 == 0;  // at rest the input reads '1'
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(SetInput(1, alarm ? '0' : '1'));
        auto event = subscriber.Next(kestwin::kDIOEvent);
        ASSERT_TRUE(event.has_value()) << "no DIEvent for change " << i + 1;
        const std::string expected = std::string("\"DI1\",") + (alarm ? "1" : "0") + ",";
        ASSERT_NE(event->payload.find(expected), std::string::npos) << event->payload;
        latencies.push_back(gwbench::Ms(event->at - start));
        const double hop = broker_timer.Hop();
        ASSERT_GT(hop, 0);
        hops.push_back(hop);
    }
    kestwin.Stop();

    const double p50 = gwbench::Median(latencies);
    const double p90 = gwbench::Percentile(latencies, 0.9);
    const double hop50 = gwbench::Median(hops);
    const double hop90 = gwbench::Percentile(hops, 0.9);
    std::printf("bench_kestwin_event: %d changes of input 1, loop interval %d ms\n", g_changes,
                interval);
    std::printf(
        "  GPIO change to DIEvent at a subscriber: median %.1f ms, p90 %.1f ms, min %.1f ms,"
        " max %.1f ms\n",
        p50, p90, gwbench::Percentile(latencies, 0), gwbench::Percentile(latencies, 1));
    std::printf("  broker hop (client to client):         median %.3f ms, p90 %.3f ms\n", hop50,
                hop90);
    std::printf(
        "  a change waits for the next read, then the interval: expected between 1 and 2 "
        "times the reference\n");
    const std::string reference = "loop interval " + std::to_string(interval) + " ms + broker hop";
    gwbench::PrintResult({"Kestwin GPIO change to DIEvent (median)", p50, "ms", reference,
                          interval + hop50, "lower", "1-2"});
    gwbench::PrintResult({"Kestwin GPIO change to DIEvent (p90)", p90, "ms", reference,
                          interval + hop90, "lower", "1-2"});
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_changes = std::max(2, std::atoi(argv[1]));
    return RUN_ALL_TESTS();
}
