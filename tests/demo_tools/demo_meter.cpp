// demo_meter: a simulated energy meter for scripts/demo, a Modbus TCP server
// on 127.0.0.1:<port> whose readings drift a little every second.
//
// Holding registers (function code 3), protocol addresses 0..5:
//   0 voltage x10 (uint16), 1 current x100 (uint16),
//   2-3 active power in W (IEEE-754 float, high word first),
//   4-5 energy in Wh (uint32, high word first, rising).
// Input registers (function code 4), protocol addresses 0..3:
//   0 temperature x10 (int16, may go below zero), 1 frequency x100 (uint16),
//   2-3 flow in m3/h (IEEE-754 float, high word first).
//
// Usage: demo_meter <port> [seed]. Ends on SIGINT or SIGTERM.
#include <modbus/modbus.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

void PutFloat(uint16_t* regs, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    regs[0] = static_cast<uint16_t>(bits >> 16);
    regs[1] = static_cast<uint16_t>(bits & 0xFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <port> [seed]\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(atoi(argv[2])) : 1u;
    // Without SA_RESTART, so that a blocked read returns when a signal comes.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 16, 16);
    if (ctx == nullptr || map == nullptr) {
        fprintf(stderr, "demo_meter: cannot set up: %s\n", modbus_strerror(errno));
        return 1;
    }
    const int listen_fd = modbus_tcp_listen(ctx, 4);
    if (listen_fd < 0) {
        fprintf(stderr, "demo_meter: cannot listen on 127.0.0.1:%d: %s\n", port,
                modbus_strerror(errno));
        return 1;
    }
    printf("demo_meter: serving on 127.0.0.1:%d\n", port);
    fflush(stdout);

    std::mutex table_mutex;
    std::thread drift([&] {
        unsigned state = seed;
        double energy = 1000.0 * seed;
        for (int tick = 0; !g_stop; ++tick) {
            const double noise = static_cast<double>(rand_r(&state) % 100) / 100.0;
            const double voltage = 229.0 + 2.0 * std::sin(tick / 20.0) + noise;
            const double current = 4.0 + 0.5 * std::sin(tick / 7.0) + noise / 10.0;
            const double power = voltage * current;
            energy += power / 3600.0;
            const double temperature = 1.5 + 4.0 * std::sin(tick / 30.0);  // crosses zero
            {
                std::lock_guard<std::mutex> lock(table_mutex);
                map->tab_registers[0] = static_cast<uint16_t>(voltage * 10.0);
                map->tab_registers[1] = static_cast<uint16_t>(current * 100.0);
                PutFloat(&map->tab_registers[2], static_cast<float>(power));
                const uint32_t wh = static_cast<uint32_t>(energy);
                map->tab_registers[4] = static_cast<uint16_t>(wh >> 16);
                map->tab_registers[5] = static_cast<uint16_t>(wh & 0xFFFF);
                map->tab_input_registers[0] =
                    static_cast<uint16_t>(static_cast<int16_t>(temperature * 10.0));
                map->tab_input_registers[1] = static_cast<uint16_t>(5000 + (tick % 7) - 3);
                PutFloat(&map->tab_input_registers[2], static_cast<float>(12.0 + noise));
            }
            for (int i = 0; i < 10 && !g_stop; ++i) {
                usleep(100000);
            }
        }
    });

    // One client at a time: the meter poller opens a connection per block.
    while (!g_stop) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listen_fd, &readable);
        timeval wait{0, 200000};
        const int ready = select(listen_fd + 1, &readable, nullptr, nullptr, &wait);
        if (ready < 0 && errno != EINTR) {
            fprintf(stderr, "demo_meter: select: %s\n", strerror(errno));
            break;
        }
        if (ready <= 0) {
            continue;
        }
        int listening = listen_fd;
        const int client = modbus_tcp_accept(ctx, &listening);
        if (client < 0) {
            continue;
        }
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!g_stop) {
            const int length = modbus_receive(ctx, query);
            if (length < 0) {
                break;  // the client closed the connection
            }
            if (length == 0) {
                continue;
            }
            std::lock_guard<std::mutex> lock(table_mutex);
            if (modbus_reply(ctx, query, length, map) < 0) {
                break;
            }
        }
        close(client);
    }
    drift.join();
    close(listen_fd);
    modbus_mapping_free(map);
    modbus_free(ctx);
    return 0;
}
