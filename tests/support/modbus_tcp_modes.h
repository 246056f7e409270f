// A Modbus TCP server on libmodbus that misbehaves on purpose, for the
// gateway's client side: it answers like ModbusTcpSim (the reply is built by
// libmodbus from a ModbusDevice's tables), and a test switches the way the
// reply goes out:
// - kNormal: the whole reply at once;
// - kSilent: requests are taken (and logged) and never answered;
// - kLate: the next `count` replies leave `delay_ms` after their request,
//   later ones at once;
// - kTwoSegments: each reply in two pieces 20 ms apart;
// - kResetAfter: on each connection, after `count` replies, the next request
//   is answered by a TCP reset (SO_LINGER 0);
// - kShort: only the first 3 bytes of each reply.
// Each connection is served by a thread of its own, so a client may hold
// several at once. Start it after entering the test's network namespace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/modbus_sim.h"

namespace gwtest {

enum class TcpReplyMode { kNormal, kSilent, kLate, kTwoSegments, kResetAfter, kShort };

class ModbusTcpModeServer {
  public:
    ModbusTcpModeServer() = default;
    ~ModbusTcpModeServer();  // stops the server
    ModbusTcpModeServer(const ModbusTcpModeServer&) = delete;
    ModbusTcpModeServer& operator=(const ModbusTcpModeServer&) = delete;

    // Listens on 127.0.0.1:<port>. False (with a gtest failure) when the port
    // cannot be bound.
    bool Start(int port);
    void Stop();

    // `count`: replies delayed (kLate) or replies before the reset
    // (kResetAfter); `delay_ms`: the delay of kLate.
    void SetMode(TcpReplyMode mode, int count = 0, int delay_ms = 0);

    ModbusDevice& Device() { return device_; }
    int Connections() const { return connections_; }
    // Requests taken so far, answered or not.
    int Requests() const { return requests_; }

  private:
    void Accept();
    void Serve(int fd);
    // The reply libmodbus builds for `request`, or empty when the device is
    // silent.
    std::vector<uint8_t> Reply(const uint8_t* request, int length);

    ModbusDevice device_;
    int port_ = 0;
    int listen_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::mutex mode_mutex_;  // guards the three fields below
    TcpReplyMode mode_ = TcpReplyMode::kNormal;
    int count_ = 0;
    int delay_ms_ = 0;
    std::mutex clients_mutex_;  // guards client_fds_ and threads_
    std::vector<int> client_fds_;
    std::vector<std::thread> threads_;
    std::thread accept_thread_;
};

}  // namespace gwtest
