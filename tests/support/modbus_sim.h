// Simulated Modbus devices on libmodbus, standing in for the meters of the
// RS485 lines and of Modbus TCP.
//
// - ModbusDevice: the register and coil tables of one slave, which a test
//   sets and reads back, a "silent" switch (the device never answers), and a
//   log of the requests it received (function code, address, count).
// - ModbusTcpSim: a Modbus TCP server on 127.0.0.1:<port> serving one device.
//   It accepts a new connection whenever the previous one closes, as the
//   poller opens one connection per block.
// - ModbusRtuSim: the far end of a pty pair (see pty_pair.h) with several
//   slaves on one line. libmodbus's RTU server answers one slave id, so this
//   responder frames the requests itself, checks their CRC, and dispatches on
//   the slave id to the device of that id; libmodbus builds the reply.
//
// Start the broker (which enters the test's network namespace) before a TCP
// sim, so that its port is private to the test.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

namespace gwtest {

struct ModbusRequest {
    int slave = 0;
    int function = 0;
    int address = 0;
    int count = 0;  // registers or coils asked for or written (1 for FC5/FC6)
};

class ModbusDevice {
  public:
    ModbusDevice();
    ~ModbusDevice();
    ModbusDevice(const ModbusDevice&) = delete;
    ModbusDevice& operator=(const ModbusDevice&) = delete;

    // Tables by protocol address (0..65535).
    void SetHolding(int address, uint16_t value);
    void SetHolding(int address, const std::vector<uint16_t>& values);
    uint16_t Holding(int address) const;
    void SetInput(int address, uint16_t value);
    void SetInput(int address, const std::vector<uint16_t>& values);
    void SetCoil(int address, bool on);
    bool Coil(int address) const;
    void SetDiscrete(int address, bool on);

    // A silent device receives requests (they are logged) but never answers.
    void SetSilent(bool silent) { silent_ = silent; }
    bool Silent() const { return silent_; }

    std::vector<ModbusRequest> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();

    // Used by the servers: logs the request and, unless silent, builds and
    // sends the reply through `ctx` under the table lock. False when silent.
    bool Serve(struct _modbus* ctx, const uint8_t* request, int length, int header_length);

  private:
    mutable std::mutex mutex_;
    struct _modbus_mapping_t* mapping_;
    std::atomic<bool> silent_{false};
    std::vector<ModbusRequest> requests_;
};

class ModbusTcpSim {
  public:
    ModbusTcpSim() = default;
    ~ModbusTcpSim();  // stops the server
    ModbusTcpSim(const ModbusTcpSim&) = delete;
    ModbusTcpSim& operator=(const ModbusTcpSim&) = delete;

    // Listens on 127.0.0.1:<port> and serves in a thread. False (with a gtest
    // failure) when the port cannot be bound.
    bool Start(int port);
    void Stop();

    ModbusDevice& Device() { return device_; }
    // Connections accepted so far.
    int Connections() const { return connections_; }

  private:
    void Run();

    ModbusDevice device_;
    struct _modbus* ctx_ = nullptr;
    int listen_fd_ = -1;
    std::atomic<int> client_fd_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

class ModbusRtuSim {
  public:
    ModbusRtuSim() = default;
    ~ModbusRtuSim();  // stops the responder
    ModbusRtuSim(const ModbusRtuSim&) = delete;
    ModbusRtuSim& operator=(const ModbusRtuSim&) = delete;

    // The device answering slave id `slave` (created on first use). Add the
    // slaves before Start().
    ModbusDevice& Slave(int slave);

    // Opens the pty end `device_path` and serves in a thread. False (with a
    // gtest failure) when it cannot be opened.
    bool Start(const std::string& device_path);
    void Stop();

    // Frames dropped for a bad CRC or an unknown function code.
    int BadFrames() const { return bad_frames_; }

    // A slow line: every answer is sent `ms` milliseconds after its request,
    // as a meter at a low baud rate answers.
    void SetResponseDelay(int ms) { delay_ms_ = ms; }

  private:
    void Run();
    void Dispatch(std::vector<uint8_t>& buffer);

    std::map<int, std::unique_ptr<ModbusDevice>> slaves_;
    struct _modbus* ctx_ = nullptr;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> bad_frames_{0};
    std::atomic<int> delay_ms_{0};
    std::thread thread_;
};

// The Modbus RTU CRC-16 (polynomial 0xA001, initial 0xFFFF) of `length` bytes.
uint16_t ModbusCrc16(const uint8_t* data, size_t length);

}  // namespace gwtest
