// One Modbus connection to a field device, opened for one block read, one
// write or one alarm-pass try and closed when it goes out of scope.
//
// The link's settings are a record of their own, so that every program that
// talks Modbus (the meter poller, the alarm trigger, the test tools) opens its
// links the same way from whatever configuration it reads.
#pragma once

#include <modbus.h>

#include <cstdint>
#include <string>
#include <utility>

#include "io/line_lock.h"

namespace gw::io {

// Owns a libmodbus context: closed (when connected) and freed on destruction.
class ModbusContext {
  public:
    ModbusContext() = default;
    explicit ModbusContext(modbus_t* ctx) : ctx_(ctx) {}
    ~ModbusContext() { Reset(); }
    ModbusContext(const ModbusContext&) = delete;
    ModbusContext& operator=(const ModbusContext&) = delete;
    ModbusContext(ModbusContext&& other) noexcept
        : ctx_(other.ctx_), connected_(other.connected_), line_lock_(std::move(other.line_lock_)) {
        other.ctx_ = nullptr;
        other.connected_ = false;
    }

    ModbusContext& operator=(ModbusContext&& other) noexcept {
        if (this != &other) {
            Reset();
            ctx_ = other.ctx_;
            connected_ = other.connected_;
            line_lock_ = std::move(other.line_lock_);
            other.ctx_ = nullptr;
            other.connected_ = false;
        }
        return *this;
    }

    modbus_t* get() const { return ctx_; }
    explicit operator bool() const { return ctx_ != nullptr; }
    // modbus_connect; true on success.
    bool Connect();
    // Closes and frees the context, then lets go of the line lock.
    void Reset();
    // Keeps the serial line's lock for the life of the context (RTU links).
    void HoldLineLock(LineLock lock) { line_lock_ = std::move(lock); }

  private:
    modbus_t* ctx_ = nullptr;
    bool connected_ = false;
    LineLock line_lock_;
};

// The parity letter of a Parity setting: 2 'E', 1 'O', 0 'N'; any other value
// gives 0, which libmodbus refuses, so no context is made for it.
char ParityLetter(int32_t parity);

// How one device is reached.
struct ModbusLinkSettings {
    int32_t comm_type = 0;      // 1 RTU on a serial line, 2 TCP
    std::string serial_port;    // RTU: board path of the serial device
    int32_t baud_rate = 0;      // RTU
    int32_t parity = 0;         // RTU: 0 none, 1 odd, 2 even
    int32_t data_bits = 0;      // RTU
    int32_t stop_bits = 0;      // RTU
    std::string ip;             // TCP: address of the device
    int32_t port = 0;           // TCP
    int32_t slave_id = 0;       // unit id of the device
    int32_t tcp_timeout_s = 0;  // TCP response time-out; 0 or less keeps the library's
    bool rtu_debug = true;      // RTU: libmodbus's frame trace on standard output
};

constexpr int32_t kModbusRtu = 1;
constexpr int32_t kModbusTcp = 2;

// A new RTU context for the serial device (taken below the root tree), baud
// rate, parity, data and stop bits; empty on failure.
ModbusContext NewRtuContext(const ModbusLinkSettings& link);
// A new TCP context for the device's address and port; empty on failure.
ModbusContext NewTcpContext(const ModbusLinkSettings& link);

// Where opening a link stopped.
enum class LinkFailure { kNone, kCreate, kSlave, kConnect };

// Opens the link as the device's transport asks, always in the same steps:
// RTU: context, slave id (refused ids fail), debug trace, the line lock of the
// serial device (held until the context is reset or destroyed, so that no
// other program talks on the half-duplex line meanwhile), connect, flush of
// what the line held; TCP: context, slave id, response time-out (only when
// set: a negative value cast to the library's unsigned would wait for ever),
// connect. On failure the context is empty and `failure` names the step
// (errno holds libmodbus's reason); the caller prints its own lines.
ModbusContext OpenModbusLink(const ModbusLinkSettings& link, LinkFailure* failure);

// Protocol limits of one read request (registers / bits).
constexpr int kMaxReadRegisters = MODBUS_MAX_READ_REGISTERS;  // 125
constexpr int kMaxReadBits = MODBUS_MAX_READ_BITS;            // 2000

// The protocol address of a block's configured start register: FC3 start -
// 40001, FC4 start - 30001, FC1 start - 1, FC2 start - 10001. False for any
// other function code or when the block's addresses leave 0..65535.
bool BlockAddress(int32_t function_code, int32_t start_register, int32_t count, int& address);

// One read of `count` values by function code 1..4 at `address` into `regs`
// (FC3/FC4) or `bits` (FC1/FC2), both cleared first; the buffers hold the
// protocol maxima. Returns the number of values read, or -1.
int ReadByFunctionCode(modbus_t* ctx, int32_t function_code, int address, int count, uint16_t* regs,
                       uint8_t* bits);

}  // namespace gw::io
