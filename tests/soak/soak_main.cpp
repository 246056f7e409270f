// The fault-schedule soak of the whole gateway.
//
//   gw_soak [minutes]        (or GW_SOAK_MINUTES; default 30; fractions allowed)
//
// Every daemon runs under the request scheduler with short intervals while a
// schedule restarts the local broker, makes the HTTP server answer 500 and
// then hang past the forwarder's limit, kills the collector with SIGKILL at
// random moments and kills and restarts both forwarders. At the end, with
// the server healthy and the scheduler stopped, it waits until every row is
// acknowledged and checks what was produced, stored and delivered (see
// soak_checks.h). GW_SOAK_SEED fixes the random moments; GW_SOAK_KEEP=1
// keeps the root tree (logs, rings, captures) and names it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/soak/soak_checks.h"
#include "tests/soak/soak_recorder.h"
#include "tests/support/whole_gateway.h"

namespace {

double g_minutes = 30;

using Clock = std::chrono::steady_clock;

void Say(const std::string& line) {
    std::cout << "soak: " << line << std::endl;
}

std::string Fixed(double v, int digits = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// One fault of the schedule: `at` seconds after the start.
struct Fault {
    double at;
    std::string what;
    std::function<void()> run;
};

class Soak : public ::testing::Test {
  protected:
    // With GW_SOAK_KEEP=1 a copy of the root tree (logs, rings, daemon
    // output) outlives the run.
    void TearDown() override {
        const char* keep = std::getenv("GW_SOAK_KEEP");
        gw.Stop();
        if (keep != nullptr && std::string(keep) == "1") {
            const std::string copy = gw.Root().Dir() + "-kept";
            const std::string cmd = "cp -a '" + gw.Root().Dir() + "' '" + copy + "'";
            if (std::system(cmd.c_str()) == 0)
                Say("root tree kept in " + copy);
        }
    }

    // Kills the collector and starts it again after `pause_s`; checks every
    // ring as the restarted collector will find it.
    void KillCollector(double pause_s) {
        soak::KillWindow w;
        w.killed_at = local->Now();
        EXPECT_TRUE(gw.KillDaemon("Corvane"));
        ++collector_kills;
        for (const soak::Ring& ring : rings) {
            const std::string check = soak::IntegrityCheck(ring.db);
            EXPECT_EQ(check, "ok") << ring.name << " ring after collector kill " << collector_kills;
        }
        Idle(pause_s);
        EXPECT_TRUE(gw.StartDaemon("Corvane")) << "collector restart " << collector_kills;
        w.ready_at = local->Now();
        kills.push_back(w);
    }

    void KillAndRestart(const std::string& name, double pause_s) {
        EXPECT_TRUE(gw.KillDaemon(name));
        Idle(pause_s);
        EXPECT_TRUE(gw.StartDaemon(name)) << name << " restart";
    }

    // Lets time pass while the digital inputs keep changing and the daemons
    // are watched.
    void Idle(double seconds) {
        const auto until =
            Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (Clock::now() < until) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void Tick() {
        if (toggling && Clock::now() >= next_toggle) {
            // One input at a time changes, so the service sees every change.
            // Each change gives two digital records (the event and the answer
            // to the scheduler's alarm request); the pace stays well below
            // what the collector sends of one source (about one row a second).
            const int n = 1 + static_cast<int>(rng() % 3);
            levels[n] = levels[n] == '1' ? '0' : '1';
            gw.SetDigitalInput(n, levels[n]);
            next_toggle = Clock::now() + std::chrono::milliseconds(3500 + rng() % 3000);
        }
        for (const std::string& end : gw.UnexpectedEnds())
            ADD_FAILURE() << "a daemon ended by itself: " << end;
    }

    std::vector<Fault> Schedule(double total) {
        std::vector<Fault> plan;
        std::uniform_real_distribution<double> frac(0.15, 0.85);
        // The collector: at least 10 kills in 30 minutes, 3 in a short run,
        // each at a random moment of its own slot.
        const int n_kills = std::max(3, static_cast<int>(std::ceil(total / 150.0)));
        const double slot = total / n_kills;
        for (int i = 0; i < n_kills; ++i) {
            const double at = slot * i + slot * frac(rng);
            const double pause = 0.5 + (rng() % 2500) / 1000.0;
            plan.push_back({at, "SIGKILL collector (back after " + Fixed(pause) + " s)",
                            [this, pause] { KillCollector(pause); }});
        }
        // The other faults, once per cycle of at most five minutes.
        const double cycle = std::min(total, 300.0);
        for (double c0 = 0; c0 + cycle <= total + 1; c0 += cycle) {
            const double window = std::max(10.0, 0.08 * cycle);
            plan.push_back({c0 + 0.12 * cycle, "local broker stopped and restarted", [this] {
                                EXPECT_TRUE(gw.StopBroker());
                                Idle(2);
                                EXPECT_TRUE(gw.StartBroker());
                            }});
            plan.push_back({c0 + 0.27 * cycle,
                            "HTTP server answers 500 for " + Fixed(window) + " s", [this, window] {
                                gw.Http().SetResponse(500, "Internal Server Error");
                                Idle(window);
                                gw.Http().SetResponse(200, "OK");
                            }});
            plan.push_back(
                {c0 + 0.42 * cycle,
                 "HTTP server hangs past the forwarder's limit for " + Fixed(window) + " s",
                 [this, window] {
                     gw.Http().SetResponse(200, "OK", std::chrono::milliseconds(6000));
                     Idle(window);
                     gw.Http().SetResponse(200, "OK");
                 }});
            plan.push_back({c0 + 0.58 * cycle, "SIGKILL Quenby, restarted",
                            [this] { KillAndRestart("Quenby", 2); }});
            plan.push_back({c0 + 0.74 * cycle, "SIGKILL Ostrel, restarted",
                            [this] { KillAndRestart("Ostrel", 2); }});
        }
        std::sort(plan.begin(), plan.end(),
                  [](const Fault& a, const Fault& b) { return a.at < b.at; });
        return plan;
    }

    gwtest::WholeGateway gw;
    std::vector<soak::Ring> rings;
    std::unique_ptr<soak::Recorder> local;
    std::unique_ptr<soak::Recorder> server;
    std::vector<soak::KillWindow> kills;
    int collector_kills = 0;
    std::mt19937 rng;
    bool toggling = true;
    Clock::time_point next_toggle = Clock::now();
    char levels[5] = {'1', '1', '1', '1', '1'};
};

TEST_F(Soak, WholeGatewayUnderFaults) {
    const char* seed_text = std::getenv("GW_SOAK_SEED");
    const unsigned seed = seed_text != nullptr
                              ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10))
                              : static_cast<unsigned>(time(nullptr));
    rng.seed(seed);
    const double total = g_minutes * 60.0;
    Say("duration " + Fixed(g_minutes) + " min, seed " + std::to_string(seed));

    ASSERT_TRUE(gw.StartServices());
    rings = soak::ShippedRings(gw.Root().Dir());
    local = std::make_unique<soak::Recorder>("127.0.0.1", 1883, "soak-recorder",
                                             std::vector<std::string>{"IOCard1/#"});
    ASSERT_TRUE(local->Start());
    server = std::make_unique<soak::Recorder>("127.0.0.1", gw.TlsServerSidePort(), "soak-server",
                                              std::vector<std::string>{"Gateway/#"});
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(gw.StartDaemons());
    Say("all " + std::to_string(gwtest::WholeGateway::DaemonNames().size()) +
        " daemons ready; root " + gw.Root().Dir());

    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<Fault> plan = Schedule(total);
    for (const Fault& f : plan) {
        while (elapsed() < f.at)
            Idle(0.1);
        Say("t=" + Fixed(elapsed()) + " s: " + f.what);
        f.run();
        if (HasFatalFailure())
            return;
    }
    while (elapsed() < total)
        Idle(0.2);

    // The end: requests and input changes stop, the server is healthy; every
    // row must be acknowledged as delivered.
    Say("t=" + Fixed(elapsed()) + " s: schedule done (" + std::to_string(collector_kills) +
        " collector kills); stopping the scheduler and draining");
    toggling = false;
    gw.Http().SetResponse(200, "OK");
    EXPECT_TRUE(gw.StopDaemon("Vendrik"));
    Idle(8);  // answers to the last requests reach the collector
    const auto drain_start = Clock::now();
    std::string backlog;
    const bool drained = gwtest::WaitUntil(
        [&] {
            Tick();
            backlog.clear();
            for (const soak::Ring& ring : rings) {
                std::string error;
                size_t unsent = 0;
                for (const soak::Row& row : soak::ReadRing(ring, &error))
                    unsent += row.TxStatus() != 255 ? 1 : 0;
                if (unsent != 0 || !error.empty())
                    backlog += " " + ring.name + "=" + std::to_string(unsent) + error;
            }
            return backlog.empty();
        },
        std::chrono::milliseconds(static_cast<long>(std::max(120.0, total / 6) * 1000)),
        std::chrono::milliseconds(500));
    Say("drain " + std::string(drained ? "done" : "NOT done") + " in " +
        Fixed(std::chrono::duration<double>(Clock::now() - drain_start).count()) + " s" +
        (drained ? "" : "; unsent:" + backlog));
    EXPECT_TRUE(drained) << "rows not acknowledged as delivered:" << backlog;
    // A barrier on both captures: what the daemons and the forwarders
    // published (before the rows were marked delivered) has arrived.
    EXPECT_TRUE(local->Sync(30)) << "the local recorder's probe did not come back";
    EXPECT_TRUE(server->Sync(30)) << "the server recorder's probe did not come back";

    soak::Observed observed;
    observed.local = local->Messages();
    observed.tls = server->Messages();
    for (const gwtest::HttpRequest& r : gw.Http().Requests())
        observed.http.push_back(r.body);
    observed.kills = kills;
    const soak::Verdict verdict = soak::Check(rings, observed);
    for (const std::string& note : verdict.notes)
        Say(note);
    std::cout << soak::Table(verdict) << std::flush;
    Say("Modbus gateway reads: " + std::to_string(gw.GatewayReadsOk()) + " answered, " +
        std::to_string(gw.GatewayReadsFailed()) + " failed");
    EXPECT_GE(collector_kills, g_minutes >= 30 ? 10 : 3);
    for (const std::string& report : gw.SanitizerReports())
        ADD_FAILURE() << "sanitizer report: " << report;
    for (const std::string& failure : verdict.failures)
        ADD_FAILURE() << failure;
    EXPECT_GT(gw.GatewayReadsOk(), 0) << "no read through the Modbus gateway was answered";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* env = std::getenv("GW_SOAK_MINUTES");
    if (env != nullptr)
        g_minutes = std::atof(env);
    if (argc > 1)
        g_minutes = std::atof(argv[1]);
    if (!(g_minutes > 0)) {
        std::cerr << "gw_soak: the duration must be a positive number of minutes\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
