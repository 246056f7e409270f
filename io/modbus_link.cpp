/*
 * Opens Modbus links over a serial line or TCP and reads blocks of values through them.
 * OpenModbusLink builds a context, prepares it, connects it and hands it to the caller, whose
 * object then owns both the libmodbus context and any line lock. BlockAddress turns configured
 * register numbers into the protocol addresses that ReadByFunctionCode expects.
 */
#include "io/modbus_link.h"

#include <cerrno>
#include <cstring>

#include "common/root_path.h"

namespace gw::io {

bool ModbusContext::Connect() {
    if (ctx_ == nullptr)
        return false;
    connected_ = modbus_connect(ctx_) == 0;
    return connected_;
}

void ModbusContext::Reset() {
    // A second Reset finds a null context and does nothing more, so an explicit call before
    // destruction does no harm.
    if (ctx_ != nullptr) {
        if (connected_)
            modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
        connected_ = false;
    }
    // The lock goes last, so the serial device is already closed when another program gets its
    // turn.
    line_lock_.Release();
}

char ParityLetter(int32_t parity) {
    switch (parity) {
        case 2:
            return 'E';
        case 1:
            return 'O';
        case 0:
            return 'N';
        default:
            return '\0';
    }
}

ModbusContext NewRtuContext(const ModbusLinkSettings& link) {
    const std::string device = RootPath(link.serial_port);
    return ModbusContext(modbus_new_rtu(device.c_str(), link.baud_rate, ParityLetter(link.parity),
                                        link.data_bits, link.stop_bits));
}

ModbusContext NewTcpContext(const ModbusLinkSettings& link) {
    return ModbusContext(modbus_new_tcp(link.ip.c_str(), link.port));
}

ModbusContext OpenModbusLink(const ModbusLinkSettings& link, LinkFailure* failure) {
    LinkFailure ignored;
    // Callers may pass null when the failing step does not matter to them.
    LinkFailure& step = failure != nullptr ? *failure : ignored;
    step = LinkFailure::kNone;
    // The caller prints libmodbus's reason: freeing the context must not
    // change it.
    auto fail = [&step](ModbusContext& ctx, LinkFailure at) {
        const int saved = errno;
        // This also gives back the line lock when connecting fails.
        ctx.Reset();
        errno = saved;
        step = at;
        return ModbusContext();
    };
    // Any type other than kModbusRtu is opened as TCP.
    const bool rtu = link.comm_type == kModbusRtu;
    ModbusContext ctx = rtu ? NewRtuContext(link) : NewTcpContext(link);
    if (!ctx) {
        step = LinkFailure::kCreate;
        return ctx;
    }
    if (rtu) {
        if (modbus_set_slave(ctx.get(), link.slave_id) != 0) {
            return fail(ctx, LinkFailure::kSlave);
        }
        if (link.rtu_debug)
            modbus_set_debug(ctx.get(), 1);
        // The lock is taken before connecting, so the port is not opened and flushed in the middle
        // of another program's transaction. Acquire can block here.
        ctx.HoldLineLock(LineLock::Acquire(link.serial_port));
    } else {
        // A TCP unit id the library refuses leaves its default id in place,
        // which a gateway in front of one device answers anyway.
        modbus_set_slave(ctx.get(), link.slave_id);
        if (link.tcp_timeout_s > 0)
            modbus_set_response_timeout(ctx.get(), static_cast<uint32_t>(link.tcp_timeout_s), 0);
    }
    if (!ctx.Connect()) {
        return fail(ctx, LinkFailure::kConnect);
    }
    // Flushing needs the open port, so it follows the connect; leftover bytes would otherwise be
    // read as the start of the first answer.
    if (rtu)
        modbus_flush(ctx.get());
    return ctx;
}

bool BlockAddress(int32_t function_code, int32_t start_register, int32_t count, int& address) {
    int64_t offset;
    switch (function_code) {
        case 3:
            offset = 40001;
            break;
        case 4:
            offset = 30001;
            break;
        case 1:
            offset = 1;
            break;
        case 2:
            offset = 10001;
            break;
        default:
            return false;
    }
    // The arithmetic is 64-bit so that extreme settings cannot overflow. Function 3 with start
    // 40011 and count 10 gives first = 10 and last = 19.
    const int64_t first = static_cast<int64_t>(start_register) - offset;
    // A count below 1 is checked as a single value.
    const int64_t last = first + (count > 0 ? count : 1) - 1;
    if (first < 0 || last > 65535)
        return false;
    address = static_cast<int>(first);
    return true;
}

int ReadByFunctionCode(modbus_t* ctx, int32_t function_code, int address, int count, uint16_t* regs,
                       uint8_t* bits) {
    // The whole protocol maximum is cleared whatever the count, so both buffers must have full
    // size even though only one of them is filled.
    std::memset(regs, 0, kMaxReadRegisters * sizeof(uint16_t));
    std::memset(bits, 0, kMaxReadBits);
    // libmodbus refuses counts above the protocol limits; a count below 1 is
    // refused here, so nothing is ever read past the buffers.
    if (count < 1) {
        errno = EMBMDATA;
        return -1;
    }
    switch (function_code) {
        case 3:
            return modbus_read_registers(ctx, address, count, regs);
        case 4:
            return modbus_read_input_registers(ctx, address, count, regs);
        case 1:
            return modbus_read_bits(ctx, address, count, bits);
        case 2:
            return modbus_read_input_bits(ctx, address, count, bits);
        default:
            return -1;
    }
}

}  // namespace gw::io
