// Idle memory of the daemons: the anonymous resident memory (RssAnon of
// /proc/<pid>/status: heap, stacks and tables, not the shared libraries'
// code) of each of the fourteen daemons once it is up and idle, against a
// bare libmosquitto client (bare_mosquitto_client, linked with libmosquitto
// alone) that connects to the same broker, subscribes one topic and waits,
// measured right after the daemon. Smaller is better; the target is at most
// 2x the bare client.
//
// Each daemon runs in the root tree, with the simulated devices, of its own
// integration tests' rig, and is waited for as those tests wait for it; the
// collector, which has no rig, gets its disk. The forwarders' floors are
// shown too: the HTTP forwarder sets libcurl up at start (against
// bare_mosquitto_curl_client, the bare client with libcurl set up), the MQTT
// forwarder keeps a second client on the server's broker over TLS (against
// bare_mosquitto_tls_client, the bare client with such a second client).
//
// Usage: bench_idle_memory
#include <stdlib.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_kit.h"
#include "tests/integration/dunmere_rig.h"
#include "tests/integration/kestwin_rig.h"
#include "tests/integration/lorrick_rig.h"
#include "tests/integration/ostrel_rig.h"
#include "tests/integration/ovesta_rig.h"
#include "tests/integration/pellmar_rig.h"
#include "tests/integration/quenby_rig.h"
#include "tests/integration/ravelle_rig.h"
#include "tests/integration/swandel_rig.h"
#include "tests/integration/tamsel_rig.h"
#include "tests/integration/tarnlyd_rig.h"
#include "tests/integration/vendrik_rig.h"
#include "tests/integration/wendle_rig.h"

namespace {

using namespace std::chrono_literals;

// What start-up allocates and frees has settled by then.
constexpr auto kSettle = 1s;

struct Row {
    long kb = -1;
    long bare_kb = -1;
    long bare_curl_kb = -1;
    long bare_tls_kb = -1;
};
std::map<std::string, Row> g_rows;

// RssAnon of a bare client started now on the broker of the test.
long BareKb(const char* program, const std::vector<std::string>& args = {}) {
    gwtest::Process bare;
    if (!bare.Start(program, args) || !bare.WaitForOutputLine("Subscribed (mid: 1)")) {
        ADD_FAILURE() << program << " did not start";
        return -1;
    }
    std::this_thread::sleep_for(kSettle);
    return gwbench::AnonKb(bare.Pid());
}

// The daemon is ready: its idle memory, then the bare client's on the same broker.
// `with_curl`, `tls_args`: the floors of the HTTP and the MQTT forwarder too.
void Measure(const std::string& program, gwtest::Process& daemon, bool with_curl = false,
             const std::vector<std::string>& tls_args = {}) {
    ASSERT_TRUE(daemon.Running()) << program;
    std::this_thread::sleep_for(kSettle);
    Row row;
    row.kb = gwbench::AnonKb(daemon.Pid());
    ASSERT_TRUE(daemon.Running()) << program << " ended while idle";
    row.bare_kb = BareKb("bare_mosquitto_client");
    if (with_curl)
        row.bare_curl_kb = BareKb("bare_mosquitto_curl_client");
    if (!tls_args.empty())
        row.bare_tls_kb = BareKb("bare_mosquitto_tls_client", tls_args);
    g_rows[program] = row;
}

class CorvaneIdle : public ::testing::Test {
  protected:
    gwtest::TempRoot root;
    gwtest::Broker broker;
};
TEST_F(CorvaneIdle, Idle) {
    ASSERT_TRUE(root.MakeDirs(gwtest::board::kDiskDir));
    ASSERT_TRUE(broker.Start());
    gwtest::Process corvane;
    ASSERT_TRUE(corvane.Start("Corvane"));
    ASSERT_TRUE(gwtest::WaitReady(corvane, {nullptr, &broker}));
    Measure("Corvane", corvane);
}

using PellmarIdle = pellmar_it::PellmarRig;
TEST_F(PellmarIdle, Idle) {
    StartPellmar(pellmar);
    Measure("Pellmar", pellmar);
}

using QuenbyIdle = quenbytest::QuenbyRig;
TEST_F(QuenbyIdle, Idle) {
    StartQuenby();
    Measure("Quenby", quenby, true);
}

using OstrelIdle = ostrel_rig::OstrelRig;
TEST_F(OstrelIdle, Idle) {
    ASSERT_TRUE(StartExternal());
    ASSERT_TRUE(StartOstrel());
    Measure("Ostrel", ostrel, false,
            {certs.ca_cert, "localhost", std::to_string(external->TlsPort()), "gateway",
             ostrel_rig::kPassword});
}

using KestwinIdle = kestwin::KestwinRig;
TEST_F(KestwinIdle, Idle) {
    Start(kestwin);
    Measure("Kestwin", kestwin);
}

using RavelleIdle = ravelle::RavelleRig;
TEST_F(RavelleIdle, Idle) {
    ravelle::StartRavelle(ravelle, broker);
    Measure("Ravelle", ravelle);
}

using TamselIdle = tamsel::TamselRig;
TEST_F(TamselIdle, Idle) {
    Start(tamsel);
    Measure("Tamsel", tamsel);
}

using VendrikIdle = vendrik::VendrikRig;
TEST_F(VendrikIdle, Idle) {
    Start(vendrik);
    Measure("Vendrik", vendrik);
}

using OvestaIdle = ovesta::OvestaRig;
TEST_F(OvestaIdle, Idle) {
    Start(ovesta);
    Measure("Ovesta", ovesta);
}

using WendleIdle = wendle::WendleRig;
TEST_F(WendleIdle, Idle) {
    wendle::StartWendle(wendle, broker);
    Measure("Wendle", wendle);
}

using DunmereIdle = dunmere::DunmereRig;
TEST_F(DunmereIdle, Idle) {
    Start(dunmere);
    Measure("Dunmere", dunmere);
}

using LorrickIdle = lorrick::LorrickRig;
TEST_F(LorrickIdle, Idle) {
    Start(lorrick);
    Measure("Lorrick", lorrick);
}

using SwandelIdle = swandel::SwandelRig;
TEST_F(SwandelIdle, Idle) {
    Start(swandel);
    Measure("Swandel", swandel);
}

// The Modbus gateway has no broker of its own: the bare client's broker is
// started for the reference.
using TarnlydIdle = tarnlyd::TarnlydRig;
TEST_F(TarnlydIdle, Idle) {
    Configure({{1, "127.0.0.1", 15020}});
    ASSERT_TRUE(StartGateway());
    gwtest::Broker broker;
    ASSERT_TRUE(broker.Start());
    Measure("tarnlyd", gateway);
}

const char* const kDaemons[] = {"Corvane", "Pellmar", "Quenby",  "Ostrel", "Kestwin",
                                "Ravelle", "Tamsel",  "Vendrik", "Ovesta", "Wendle",
                                "Dunmere", "Lorrick", "Swandel", "tarnlyd"};

// True when the daemon's test ran (a gtest filter may leave some out).
bool Ran(const std::string& daemon) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        std::string name = suite.name();
        name = name.substr(0, name.size() - std::strlen("Idle"));
        if (suite.should_run() && strcasecmp(name.c_str(), daemon.c_str()) == 0)
            return true;
    }
    return false;
}

void PrintTable() {
    std::printf("\nIdle anonymous resident memory (RssAnon) after start-up; smaller is better,\n");
    std::printf("target at most 2x the bare libmosquitto client on the same broker:\n");
    std::printf("  %-10s %10s %12s %8s\n", "daemon", "kB", "bare kB", "ratio");
    for (const char* name : kDaemons) {
        if (!Ran(name))
            continue;
        auto it = g_rows.find(name);
        if (it == g_rows.end() || it->second.kb < 0 || it->second.bare_kb <= 0) {
            std::printf("  %-10s %10s %12s %8s\n", name, "n/a", "n/a", "-");
            gwbench::PrintResult({std::string(name) + " idle RssAnon", -1, "kB",
                                  "bare libmosquitto client", -1, "lower", "<= 2"});
            continue;
        }
        const Row& r = it->second;
        const double ratio = static_cast<double>(r.kb) / static_cast<double>(r.bare_kb);
        std::printf("  %-10s %10ld %12ld %8.2f%s\n", name, r.kb, r.bare_kb, ratio,
                    ratio > 2 ? "  above 2x" : "");
        gwbench::PrintResult({std::string(name) + " idle RssAnon", static_cast<double>(r.kb), "kB",
                              "bare libmosquitto client", static_cast<double>(r.bare_kb), "lower",
                              "<= 2"});
        if (r.bare_tls_kb > 0) {
            std::printf("  %-10s %10ld %12ld %8.2f  (against the bare client with a TLS client)\n",
                        name, r.kb, r.bare_tls_kb,
                        static_cast<double>(r.kb) / static_cast<double>(r.bare_tls_kb));
            gwbench::PrintResult({std::string(name) + " idle RssAnon", static_cast<double>(r.kb),
                                  "kB", "bare libmosquitto + a TLS client",
                                  static_cast<double>(r.bare_tls_kb), "lower", "<= 2"});
        }
        if (r.bare_curl_kb > 0) {
            std::printf(
                "  %-10s %10ld %12ld %8.2f  (against the bare client with libcurl set up)\n", name,
                r.kb, r.bare_curl_kb,
                static_cast<double>(r.kb) / static_cast<double>(r.bare_curl_kb));
            gwbench::PrintResult({std::string(name) + " idle RssAnon", static_cast<double>(r.kb),
                                  "kB", "bare libmosquitto + libcurl set up",
                                  static_cast<double>(r.bare_curl_kb), "lower", "<= 2"});
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The SNMP agent's readiness probe (snmpget) loads no MIB files, and so
    // prints no complaints about them.
    setenv("MIBS", "", 1);
    const int failed = RUN_ALL_TESTS();
    PrintTable();
    return failed;
}
