// tarnlyd's added time per transaction: one-register reads by a libmodbus
// RTU master on a pty, through the gateway, to a libmodbus TCP server on
// loopback, against the same read made by a direct libmodbus TCP client of
// that server in the same run. Both are timed read by read; p50 and p99 of
// each and the ratio of the medians are printed.
//
// The gateway paces its serial loop as the board's does (a 50 ms wait for a
// query, a 100 ms pause after each query it takes), so the master's next
// read waits for that pause: the figure shows what a polling master sees.
//
// Usage: bench_tarnlyd [reads]   (default 100 through the gateway, 10 times
// as many direct)
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_kit.h"
#include "tests/integration/tarnlyd_rig.h"

using namespace gwtest;
using namespace tarnlyd;

namespace {

constexpr int kPort = 15020;

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Milliseconds of each of `reads` one-register reads through `ctx`; empty
// when a read failed.
std::vector<double> TimeReads(modbus_t* ctx, int reads) {
    std::vector<double> ms;
    uint16_t value = 0;
    for (int i = 0; i < reads; ++i) {
        const auto start = Clock::now();
        if (modbus_read_registers(ctx, 0, 1, &value) != 1 || value != 0x1234) {
            std::fprintf(stderr, "read %d failed: %s\n", i, modbus_strerror(errno));
            return {};
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    std::string error;
    if (!EnterPrivateNetworkNamespace(&error)) {
        std::fprintf(stderr, "bench_tarnlyd: %s\n", error.c_str());
        return 1;
    }
    TempRoot root;
    PtyPair pty;
    ModbusTcpModeServer server;  // a connection of its own for each client
    if (root.Dir().empty() || !pty.Start(root.Path(kLine), root.Path(kMasterEnd)) ||
        !server.Start(kPort)) {
        return 1;
    }
    server.Device().SetHolding(0, 0x1234);
    root.Write(kTcpCfg,
               "NoOfRetries = 1;\nDelayBetweenConnectionRequest = 10;\nLogLevel = 2;\n"
               "noOfClients = 1;\nSlaveID1 = 1;\nclientIP1 = \"127.0.0.1\";\nclientPort1 = " +
                   std::to_string(kPort) +
                   ";\nResponseWaitTime1 = 1000;\nConnectionTimeout1 = 2;\n");
    Process gateway;
    RtuMaster master;
    if (!gateway.Start("tarnlyd") || !gateway.WaitForOutputLine("Parity   =") ||
        !master.Open(pty.B())) {
        std::fprintf(stderr, "bench_tarnlyd: the gateway did not start\n");
        return 1;
    }
    modbus_set_response_timeout(master.Slave(1), 5, 0);
    const std::vector<double> via_gateway = TimeReads(master.ctx(), reads);

    modbus_t* direct = modbus_new_tcp("127.0.0.1", kPort);
    modbus_set_slave(direct, 1);
    std::vector<double> baseline;
    if (direct != nullptr && modbus_connect(direct) == 0) {
        baseline = TimeReads(direct, reads * 10);
        modbus_close(direct);
    }
    if (direct != nullptr)
        modbus_free(direct);
    if (via_gateway.empty() || baseline.empty()) {
        std::fprintf(stderr, "gateway output:\n%s\n", gateway.Stdout().c_str());
        return 1;
    }

    const double g50 = Percentile(via_gateway, 0.50);
    const double g99 = Percentile(via_gateway, 0.99);
    const double b50 = Percentile(baseline, 0.50);
    const double b99 = Percentile(baseline, 0.99);
    std::printf(
        "one-register read, pty master -> tarnlyd -> loopback TCP server (%d reads): "
        "p50 %.2f ms, p99 %.2f ms\n",
        reads, g50, g99);
    std::printf("same read by a direct TCP client (%d reads): p50 %.3f ms, p99 %.3f ms\n",
                reads * 10, b50, b99);
    std::printf("ratio through tarnlyd / direct: p50 %.1f, p99 %.1f\n", g50 / b50, g99 / b99);
    gwbench::PrintResult({"tarnlyd one-register read, RTU master to TCP (p50)", g50, "ms",
                          "direct libmodbus TCP read", b50, "lower", "-"});
    gwbench::PrintResult({"tarnlyd one-register read, RTU master to TCP (p99)", g99, "ms",
                          "direct libmodbus TCP read", b99, "lower", "-"});
    return 0;
}
