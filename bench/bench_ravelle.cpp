// The command processor's (Ravelle) latencies through the broker, each
// against a reference measured in the same run, sample by sample between
// the commands:
//  (a) a READIO command to its CommandResponse at the sender: parsed, the
//      IORequest published, the response published (the command log's row
//      follows). Reference: one broker round trip (a message from one client
//      answered at once by another, back at the first), the floor of any
//      command's answer.
//  (b) a RELAY command to its first ControlData at a subscriber: the command
//      is taken on the network thread and set up for the relay engine, whose
//      next pass (every MainLoopSleepInMilliSec, 100 ms as shipped) publishes
//      the ControlData and then commits the command's row. Reference: one
//      broker round trip plus one SQLite commit (a one-row INSERT transaction
//      on a database of the same disk). The commands come at random moments
//      of the engine's pause (uniform over one pause), so the wait for the
//      next pass, about half the pause on the median, is in the figure.
//
// Usage: bench_ravelle [commands]   (default 50 of each kind)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "bench/bench_kit.h"
#include "tests/integration/ravelle_rig.h"

namespace {

int g_commands = 50;
constexpr int kNoDelayPort = 1885;

using gwbench::Clock;

class RavelleBench : public ravelle::RavelleRig {
  protected:
    void SetUp() override {
        RavelleRig::SetUp();
        if (HasFatalFailure())
            return;
        ravelle::StartRavelle(ravelle, broker);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(client.Subscribe(ravelle::kEreqResponse, 1));
        ASSERT_TRUE(client.Subscribe(ravelle::kEreqControl, 1));
        ASSERT_TRUE(broker_timer.Start());
        ASSERT_TRUE(no_delay_broker.Start());
        ASSERT_TRUE(no_delay_timer.Start(true, kNoDelayPort));
    }

    gwbench::StampClient client;
    gwbench::BrokerTimer broker_timer;
    // A second broker that sets TCP_NODELAY on its connections, with clients
    // that do too: the round trip without the delayed-acknowledgement wait.
    static gwtest::Broker::Options NoDelayBroker() {
        gwtest::Broker::Options options;
        options.port = kNoDelayPort;
        options.extra_config = "set_tcp_nodelay true";
        return options;
    }
    gwtest::Broker no_delay_broker{NoDelayBroker()};
    gwbench::BrokerTimer no_delay_timer;
};

TEST_F(RavelleBench, ReadIoCommandToResponse) {
    std::vector<double> commands;
    std::vector<double> trips;
    std::vector<double> no_delay_trips;
    for (int i = 0; i < g_commands; ++i) {
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(
            client.Publish(ravelle::kEreqCommand, "<," + std::to_string(i + 1) + ",READIO-1-1,>"));
        auto response = client.Next(ravelle::kEreqResponse);
        ASSERT_TRUE(response.has_value()) << "command " << i + 1 << " not answered";
        ASSERT_TRUE(ravelle::IsResponse(response->payload, i + 1, "READIO=SUCCESS"))
            << response->payload;
        commands.push_back(gwbench::Ms(response->at - start));
        const double trip = broker_timer.RoundTrip();
        ASSERT_GT(trip, 0);
        trips.push_back(trip);
        no_delay_trips.push_back(no_delay_timer.RoundTrip());
    }
    const double c50 = gwbench::Median(commands);
    const double t50 = gwbench::Median(trips);
    std::printf("bench_ravelle (a): %d READIO commands\n", g_commands);
    std::printf("  command to response (median):   %.3f ms, p90 %.3f ms\n", c50,
                gwbench::Percentile(commands, 0.9));
    std::printf("  broker round trip (median):     %.3f ms, p90 %.3f ms\n", t50,
                gwbench::Percentile(trips, 0.9));
    const double n50 = gwbench::Median(no_delay_trips);
    std::printf("  the same, TCP_NODELAY on both:  %.3f ms, p90 %.3f ms\n", n50,
                gwbench::Percentile(no_delay_trips, 0.9));
    std::printf(
        "  (the broker and the clients, libmosquitto's and the daemons', leave Nagle's algorithm\n"
        "  on: a message the broker writes to a client right after another, such as an answer\n"
        "  after the acknowledgement of its command, waits for the client's delayed TCP\n"
        "  acknowledgement; a broker and clients with TCP_NODELAY, on both ends, do not wait)\n");
    gwbench::PrintResult({"Ravelle READIO command to response (median)", c50, "ms",
                          "broker round trip", t50, "lower", "-"});
    gwbench::PrintResult({"Ravelle READIO command to response (median)", c50, "ms",
                          "broker round trip, TCP_NODELAY on both ends", n50, "lower", "-"});
}

// Milliseconds of one single-row commit on `db`; -1 when it failed.
double TimedCommit(sqlite3* db, int n) {
    const std::string insert = "INSERT INTO Bench_table (Record, Status, Stamp) VALUES ('<," +
                               std::to_string(n) + ",RELAY-1-1,>', 0, '2026-12-17 10:00:00')";
    const Clock::time_point start = Clock::now();
    const bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return ok ? gwbench::Ms(Clock::now() - start) : -1;
}

TEST_F(RavelleBench, RelayCommandToFirstControlData) {
    const int pause = std::atoi(
        root.GetConfigValue(ravelle::kGenericCfg, "MainLoopSleepInMilliSec").value_or("0").c_str());
    sqlite3* db = nullptr;
    const std::string db_path = root.Path(gwtest::board::kDiskDir) + "/BenchCommit.db";
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Bench_table (RecordNumber INTEGER PRIMARY KEY, Record "
                           "TEXT, Status INTEGER, Stamp TEXT)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    std::mt19937 random(18);
    std::uniform_int_distribution<int> phase(0, pause);
    std::vector<double> relays;
    std::vector<double> trips;
    std::vector<double> commits;
    std::vector<double> no_delay_trips;
    for (int i = 0; i < g_commands; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        const int action = i % 2 == 0 ? 0 : 1;  // on, then off
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(client.Publish(
            ravelle::kEreqCommand,
            "<," + std::to_string(100 + i) + ",RELAY-1-" + std::to_string(action) + ",>"));
        auto control = client.Next(ravelle::kEreqControl);
        ASSERT_TRUE(control.has_value()) << "no ControlData for command " << i + 1;
        const std::string head = "<,2,1," + std::string(action == 0 ? "1" : "0") + ",";
        ASSERT_EQ(control->payload.compare(0, head.size(), head), 0) << control->payload;
        relays.push_back(gwbench::Ms(control->at - start));
        auto result = client.Next(ravelle::kEreqResponse);
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(ravelle::IsResponse(result->payload, 0, "RELAY=SUCCESS")) << result->payload;
        const double trip = broker_timer.RoundTrip();
        const double commit = TimedCommit(db, i);
        ASSERT_GT(trip, 0);
        ASSERT_GT(commit, 0);
        trips.push_back(trip);
        commits.push_back(commit);
        no_delay_trips.push_back(no_delay_timer.RoundTrip());
    }
    sqlite3_close(db);

    const double r50 = gwbench::Median(relays);
    const double r90 = gwbench::Percentile(relays, 0.9);
    const double ref50 = gwbench::Median(trips) + gwbench::Median(commits);
    const double ref90 = gwbench::Percentile(trips, 0.9) + gwbench::Percentile(commits, 0.9);
    std::printf("bench_ravelle (b): %d RELAY commands, relay engine pause %d ms\n", g_commands,
                pause);
    std::printf("  RELAY command to first ControlData: median %.2f ms, p90 %.2f ms, min %.2f ms\n",
                r50, r90, gwbench::Percentile(relays, 0));
    std::printf("  broker round trip:                  median %.3f ms, p90 %.3f ms\n",
                gwbench::Median(trips), gwbench::Percentile(trips, 0.9));
    std::printf("  the same, TCP_NODELAY on both:      median %.3f ms, p90 %.3f ms\n",
                gwbench::Median(no_delay_trips), gwbench::Percentile(no_delay_trips, 0.9));
    std::printf("  one-row SQLite commit:              median %.3f ms, p90 %.3f ms\n",
                gwbench::Median(commits), gwbench::Percentile(commits, 0.9));
    std::printf(
        "  a command waits for the engine's next pass: about half the pause (%.0f ms) on the "
        "median, up to the whole pause\n",
        pause / 2.0);
    const char* reference = "broker round trip + SQLite commit";
    gwbench::PrintResult({"Ravelle RELAY command to first ControlData (median)", r50, "ms",
                          reference, ref50, "lower", "-"});
    gwbench::PrintResult({"Ravelle RELAY command to first ControlData (p90)", r90, "ms", reference,
                          ref90, "lower", "-"});
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_commands = std::max(2, std::atoi(argv[1]));
    return RUN_ALL_TESTS();
}
