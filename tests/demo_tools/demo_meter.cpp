// demo_meter: a simulated energy meter for scripts/demo whose readings drift
// a little every second, as a Modbus TCP server on 127.0.0.1:<port> or as
// one or more Modbus RTU slaves on a serial line (one end of a pty pair).
//
// Holding registers (function code 3), protocol addresses 0..5:
//   0 voltage x10 (uint16), 1 current x100 (uint16, its low bits change at
//   nearly every reading), 2-3 active power in W (IEEE-754 float, high word
//   first), 4-5 energy in Wh (uint32, high word first, rising).
// Input registers (function code 4), protocol addresses 0..3:
//   0 temperature x10 (int16, may go below zero), 1 frequency x100 (uint16),
//   2-3 flow in m3/h (IEEE-754 float, high word first).
// Coil 0 (function code 1): a breaker that opens and closes every 45 s.
//
// Usage:
//   demo_meter <port> [seed]                  Modbus TCP on 127.0.0.1:<port>
//   demo_meter --rtu <line> <slave>[,<slave>...]
//                                             RTU slaves on <line> (9600 8N1),
//                                             each slave its own readings
// Ends on SIGINT or SIGTERM.
#include <modbus/modbus.h>
#include <poll.h>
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
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/modbus_rtu_frame.h"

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

// The register tables of one meter and the thread that lets them drift.
class DriftingMeter {
  public:
    explicit DriftingMeter(unsigned seed) : seed_(seed), map_(modbus_mapping_new(16, 16, 16, 16)) {
        if (map_ != nullptr) {
            Update(0, 1000.0 * seed_);
            thread_ = std::thread([this] { Run(); });
        }
    }
    ~DriftingMeter() {
        if (thread_.joinable()) {
            thread_.join();
        }
        if (map_ != nullptr) {
            modbus_mapping_free(map_);
        }
    }
    DriftingMeter(const DriftingMeter&) = delete;
    DriftingMeter& operator=(const DriftingMeter&) = delete;

    bool Ok() const { return map_ != nullptr; }

    // Answers one request (the context's slave already set) from the tables.
    int Reply(modbus_t* ctx, const uint8_t* request, int length) {
        std::lock_guard<std::mutex> lock(mutex_);
        return modbus_reply(ctx, request, length, map_);
    }

  private:
    void Run() {
        double energy = 1000.0 * seed_;
        for (int tick = 1; !g_stop; ++tick) {
            for (int i = 0; i < 10 && !g_stop; ++i) {
                usleep(100000);
            }
            energy = Update(tick, energy);
        }
    }

    double Update(int tick, double energy) {
        const double noise = static_cast<double>(rand_r(&seed_) % 100) / 100.0;
        const double voltage = 229.0 + 2.0 * std::sin(tick / 20.0) + noise;
        const double current = 4.0 + 0.5 * std::sin(tick / 7.0) + noise / 10.0;
        const double power = voltage * current;
        energy += power / 3600.0;
        const double temperature = 1.5 + 4.0 * std::sin(tick / 30.0);  // crosses zero
        std::lock_guard<std::mutex> lock(mutex_);
        map_->tab_registers[0] = static_cast<uint16_t>(voltage * 10.0);
        map_->tab_registers[1] = static_cast<uint16_t>(current * 100.0);
        PutFloat(&map_->tab_registers[2], static_cast<float>(power));
        const uint32_t wh = static_cast<uint32_t>(energy);
        map_->tab_registers[4] = static_cast<uint16_t>(wh >> 16);
        map_->tab_registers[5] = static_cast<uint16_t>(wh & 0xFFFF);
        map_->tab_input_registers[0] =
            static_cast<uint16_t>(static_cast<int16_t>(temperature * 10.0));
        map_->tab_input_registers[1] = static_cast<uint16_t>(5000 + (tick % 7) - 3);
        PutFloat(&map_->tab_input_registers[2], static_cast<float>(12.0 + noise));
        map_->tab_bits[0] = (tick / 45) % 2 == 0 ? 1 : 0;
        return energy;
    }

    unsigned seed_;
    modbus_mapping_t* map_;
    std::mutex mutex_;
    std::thread thread_;
};

int ServeTcp(int port, unsigned seed) {
    DriftingMeter meter(seed);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr || !meter.Ok()) {
        fprintf(stderr, "demo_meter: cannot set up: %s\n", modbus_strerror(errno));
        g_stop = true;
        return 1;
    }
    const int listen_fd = modbus_tcp_listen(ctx, 4);
    if (listen_fd < 0) {
        fprintf(stderr, "demo_meter: cannot listen on 127.0.0.1:%d: %s\n", port,
                modbus_strerror(errno));
        modbus_free(ctx);
        g_stop = true;
        return 1;
    }
    printf("demo_meter: Modbus TCP meter on 127.0.0.1:%d\n", port);
    fflush(stdout);

    // One client at a time: the meter poller opens a connection per block,
    // the Modbus gateway keeps one open.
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
            if (length > 0 && meter.Reply(ctx, query, length) < 0) {
                break;
            }
        }
        close(client);
    }
    close(listen_fd);
    modbus_free(ctx);
    g_stop = true;
    return 0;
}

// Length of the request at the front of `buffer` by its function code; 0
// when more bytes are needed, -1 when the first byte cannot start a request
// this line carries.
long RequestLength(const std::vector<uint8_t>& buffer) {
    switch (buffer[1]) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            return 8;
        case 15:
        case 16:
            return buffer.size() < 7 ? 0 : 9 + buffer[6];
        default:
            return -1;
    }
}

// RTU slaves on one line. libmodbus's RTU server answers a single slave id,
// so the requests are framed here (by function code and CRC) and handed to
// the meter of their slave id; libmodbus builds and sends the answer.
int ServeRtu(const std::string& line, const std::vector<int>& slaves) {
    std::map<int, std::unique_ptr<DriftingMeter>> meters;
    for (int slave : slaves) {
        meters[slave] = std::make_unique<DriftingMeter>(static_cast<unsigned>(slave) * 7u);
    }
    modbus_t* ctx = modbus_new_rtu(line.c_str(), 9600, 'N', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        fprintf(stderr, "demo_meter: cannot open %s: %s\n", line.c_str(), modbus_strerror(errno));
        if (ctx != nullptr) {
            modbus_free(ctx);
        }
        g_stop = true;
        return 1;
    }
    printf("demo_meter: Modbus RTU slaves on %s:", line.c_str());
    for (int slave : slaves) {
        printf(" %d", slave);
    }
    printf("\n");
    fflush(stdout);

    const int fd = modbus_get_socket(ctx);
    std::vector<uint8_t> buffer;
    uint8_t chunk[512];
    while (!g_stop) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0) {
            continue;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            continue;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
        while (buffer.size() >= 4) {
            const long length = RequestLength(buffer);
            if (length == 0 || static_cast<size_t>(length) > buffer.size()) {
                break;
            }
            const size_t size = static_cast<size_t>(length);
            const uint16_t crc = static_cast<uint16_t>((buffer[size - 2] << 8) | buffer[size - 1]);
            if (length < 0 || gw::io::ModbusCRC16(buffer.data(), size - 2) != crc) {
                buffer.erase(buffer.begin());  // resynchronise on the next byte
                continue;
            }
            auto meter = meters.find(buffer[0]);
            if (meter != meters.end()) {
                modbus_set_slave(ctx, buffer[0]);
                meter->second->Reply(ctx, buffer.data(), static_cast<int>(size));
            }
            buffer.erase(buffer.begin(), buffer.begin() + length);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without SA_RESTART, so that a blocked read returns when a signal comes.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (argc >= 4 && std::string(argv[1]) == "--rtu") {
        std::vector<int> slaves;
        std::stringstream list(argv[3]);
        std::string item;
        while (std::getline(list, item, ',')) {
            const int slave = atoi(item.c_str());
            if (slave < 1 || slave > 247) {
                fprintf(stderr, "demo_meter: slave id '%s' is not 1..247\n", item.c_str());
                return 2;
            }
            slaves.push_back(slave);
        }
        return ServeRtu(argv[2], slaves);
    }
    if (argc < 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: %s <port> [seed]\n       %s --rtu <line> <slave>[,<slave>...]\n",
                argv[0], argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(atoi(argv[2])) : 1u;
    return ServeTcp(port, seed);
}
