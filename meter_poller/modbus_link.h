// One Modbus connection to a meter, opened for one block read, one write or
// one alarm-pass try and closed when it goes out of scope.
#pragma once

#include <modbus.h>

#include <string>

#include "meter_poller/send_params.h"

namespace gw::meter {

// Owns a libmodbus context: closed (when connected) and freed on destruction.
class ModbusContext {
  public:
    ModbusContext() = default;
    explicit ModbusContext(modbus_t* ctx) : ctx_(ctx) {}
    ~ModbusContext() { Reset(); }
    ModbusContext(const ModbusContext&) = delete;
    ModbusContext& operator=(const ModbusContext&) = delete;
    ModbusContext(ModbusContext&& other) noexcept : ctx_(other.ctx_), connected_(other.connected_) {
        other.ctx_ = nullptr;
        other.connected_ = false;
    }

    ModbusContext& operator=(ModbusContext&& other) noexcept {
        if (this != &other) {
            Reset();
            ctx_ = other.ctx_;
            connected_ = other.connected_;
            other.ctx_ = nullptr;
            other.connected_ = false;
        }
        return *this;
    }

    modbus_t* get() const { return ctx_; }
    explicit operator bool() const { return ctx_ != nullptr; }
    // modbus_connect; true on success.
    bool Connect();
    void Reset();

  private:
    modbus_t* ctx_ = nullptr;
    bool connected_ = false;
};

// The parity letter of a Parity setting: 2 'E', 1 'O', 0 'N'; any other value
// gives 0, which libmodbus refuses, so no context is made for it.
char ParityLetter(int32_t parity);

// A new RTU context for the meter's serial device (taken below the root
// tree), baud rate, parity, data and stop bits; empty on failure.
ModbusContext NewRtuContext(const MeterConfig& meter);
// A new TCP context for the meter's CommIP and CommPort; empty on failure.
ModbusContext NewTcpContext(const MeterConfig& meter);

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

}  // namespace gw::meter
