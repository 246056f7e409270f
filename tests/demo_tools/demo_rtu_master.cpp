// demo_rtu_master: the Modbus RTU master of scripts/demo, on the far end of
// the Modbus gateway's serial line. Every <seconds> it reads holding
// registers 0..5 of <slave> (a demo_meter behind the gateway, reached over
// Modbus TCP) and prints what came; after every read it rewrites
// <status file> with one line: "<reads answered> <reads failed> <last
// answer or error>", which the demo's receiving server shows.
//
// Usage: demo_rtu_master <line> <slave> <seconds> <status file>
// Ends on SIGINT or SIGTERM.
#include <modbus/modbus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/atomic_file.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

float GetFloat(const uint16_t* regs) {
    const uint32_t bits = (static_cast<uint32_t>(regs[0]) << 16) | regs[1];
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Replaces the status file whole, so that a reader never sees half a line.
void WriteStatus(const std::string& path, long answered, long failed, const std::string& last) {
    if (!gw::ReplaceFileAtomically(
            path, std::to_string(answered) + " " + std::to_string(failed) + " " + last + "\n")) {
        fprintf(stderr, "demo_rtu_master: cannot write %s: %s\n", path.c_str(), strerror(errno));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s <line> <slave> <seconds> <status file>\n", argv[0]);
        return 2;
    }
    const std::string line = argv[1];
    const int slave = atoi(argv[2]);
    const int seconds = atoi(argv[3]);
    const std::string status = argv[4];
    if (slave < 1 || slave > 247 || seconds < 1) {
        fprintf(stderr, "demo_rtu_master: slave 1..247 and seconds >= 1, please\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    modbus_t* ctx = modbus_new_rtu(line.c_str(), 9600, 'N', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        fprintf(stderr, "demo_rtu_master: cannot open %s: %s\n", line.c_str(),
                modbus_strerror(errno));
        if (ctx != nullptr) {
            modbus_free(ctx);
        }
        return 1;
    }
    modbus_set_slave(ctx, slave);
    // The gateway waits for the TCP server and pauses after each query.
    modbus_set_response_timeout(ctx, 5, 0);
    printf("demo_rtu_master: reading slave %d through %s every %d s\n", slave, line.c_str(),
           seconds);
    fflush(stdout);

    long answered = 0;
    long failed = 0;
    WriteStatus(status, answered, failed, "no read yet");
    while (!g_stop) {
        uint16_t regs[6] = {};
        char text[160];
        if (modbus_read_registers(ctx, 0, 6, regs) == 6) {
            ++answered;
            const uint32_t wh = (static_cast<uint32_t>(regs[4]) << 16) | regs[5];
            snprintf(text, sizeof text, "%.1f V %.2f A %.1f W %u Wh", regs[0] / 10.0,
                     regs[1] / 100.0, static_cast<double>(GetFloat(&regs[2])), wh);
        } else {
            ++failed;
            snprintf(text, sizeof text, "no answer: %s", modbus_strerror(errno));
            modbus_flush(ctx);
        }
        printf("demo_rtu_master: slave %d: %s\n", slave, text);
        fflush(stdout);
        WriteStatus(status, answered, failed, text);
        for (int i = 0; i < seconds * 10 && !g_stop; ++i) {
            usleep(100000);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
